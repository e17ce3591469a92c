/*
 * Builds the advice link from the download URL and the installer's file name: "setup_abc.exe"
 * gives the tag "abc", "setup_abc" also gives "abc", and "a.b_c", whose dot comes before the
 * underscore, gives "c".
 */
#include "ui/main_window/advice_url.h"

std::string AdviceUrl(const std::string& url, const std::string& name) {
    if (url.empty()) return url;
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return url;
    const size_t dot = name.rfind('.');
    std::string tag;
    if (dot != std::string::npos && dot > underscore) tag = name.substr(underscore + 1, dot - underscore - 1);
    else tag = name.substr(underscore + 1);
    return url + "?rnclid=" + tag + "&package=" + name;
}
