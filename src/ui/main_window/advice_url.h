// The page the failure advice link opens: the package's download URL, tagged
// with the installer's own file name so that the maker can tell the channel.
#pragma once

#include <string>

// url + "?rnclid=" + tag + "&package=" + name when the installer's file name
// holds "_" (tag = the text between the last "_" and the last "."); the url
// unchanged otherwise or when it is empty.
std::string AdviceUrl(const std::string& url, const std::string& installerFileName);
