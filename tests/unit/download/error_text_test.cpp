// figureError's texts: log readers search for them, so they are fixed.
#include <gtest/gtest.h>

#include "download/libcurl_tool.h"

TEST(ErrorTextTest, NamesEachFailure) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {6, " cannt resovlve server!"},
        {13, " Curl unknow error!"},
        {14, " Curl unknow error!"},
        {19, " Curl Else Error: 19"},
        {23, " 接收数据错误"},
        {28, " Curl Time out"},
        {47, " Curl Else Error: 47"},
    };
    for (const Case& c : cases) EXPECT_EQ(CLibcurlTool::errorText(c.code), c.text) << c.code;
    EXPECT_EQ(CLibcurlTool::figureError(CURLE_OPERATION_TIMEDOUT), 1);
}
