// GetChannelName: the channel of a sales site, reported with the analytics
// hits. A site may be split by a marker in the download URL's file name
// (e.g. ".../lumora_bing_setup.exe").
#include <cstring>

#include "util/function_impl.h"

namespace FuntionImpl {
namespace {

enum class Marker { None, Bing, Yahoo, Online };

struct ChannelRow {
    int siteId;
    Marker marker;  // None: the site's row when no marker row matches
    const char* name;
};

// The maker's sites and brands. Rows with a marker come before the site's
// plain row; the first matching row wins.
const ChannelRow kChannels[] = {
    {2, Marker::Bing, "corvane_ppc_bing"},
    {2, Marker::Yahoo, "corvane_ppc_yahoo"},
    {2, Marker::None, "corvane_ppc_google"},
    {8, Marker::Bing, "pixelle_ppc_bing"},
    {8, Marker::None, "pixelle_ppc"},
    {54, Marker::None, "corvane_cn"},
    {61, Marker::Online, "lumorapixelle_online"},
    {61, Marker::None, "lumorapixelle"},
    {74, Marker::None, "lumora_ppc"},
    {93, Marker::None, "corvane_cn_store"},
    {290, Marker::None, "pixelle_cn"},
};

bool HasMarker(const std::string& lowerText, Marker marker) {
    switch (marker) {
        case Marker::Bing:
            return lowerText.find("_bing_") != std::string::npos || lowerText.find("_bing.") != std::string::npos;
        case Marker::Yahoo:
            return lowerText.find("_yahoo_") != std::string::npos || lowerText.find("_yahoo.") != std::string::npos;
        case Marker::Online:
            return lowerText.find("_online") != std::string::npos || lowerText.find("_online.") != std::string::npos;
        case Marker::None:
            return true;
    }
    return false;
}

}  // namespace

std::string GetChannelName(int siteId, const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& row : kChannels)
        if (row.siteId == siteId && HasMarker(lower, row.marker)) return row.name;
    return std::to_string(siteId);
}

}  // namespace FuntionImpl
