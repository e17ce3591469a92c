/*
 * Checks how GetChannelName builds a channel from the site id and the download URL. Site 61 gives
 * the lower-cased file name without ".exe". Site 2 looks for a whole "bing" or "yahoo" token in
 * the name, in any case, so "setup_bingo" falls back to google. Site 8 gives a fixed name. Any
 * other site gives its number as text.
 */
#include <gtest/gtest.h>

#include "util/function_impl.h"

namespace {

TEST(ChannelName, SiteAndMarkerInTheDownloadUrl) {
    struct Case {
        int site;
        const char* url;
        const char* channel;
    } cases[] = {
        {61, "https://dl.corvane.example/lumora/LumoraPixelle_setup.exe", "lumorapixelle"},
        {61, "https://dl.corvane.example/lumora/LumoraPixelle_Online.exe", "lumorapixelle_online"},
        {2, "https://dl.corvane.example/x/Setup_BING_1.exe", "corvane_ppc_bing"},
        {2, "https://dl.corvane.example/x/setup_bing.exe", "corvane_ppc_bing"},
        {2, "https://dl.corvane.example/x/setup_bingo.exe", "corvane_ppc_google"},
        {2, "https://dl.corvane.example/x/setup_yahoo_2.exe", "corvane_ppc_yahoo"},
        {8, "https://dl.corvane.example/x/setup_yahoo_2.exe", "pixelle_ppc"},
        {999, "https://dl.corvane.example/x/setup_bing_.exe", "999"},
        {-3, "", "-3"},
    };
    for (const auto& c : cases) EXPECT_EQ(FuntionImpl::GetChannelName(c.site, c.url), c.channel) << c.site << " " << c.url;
}

}  // namespace
