// Shared ground of the window tests: the offscreen host, the default skin
// (with files a test replaces) loaded as the process's skin archive, the
// product record, a private HOME and registry, and a way to let the main loop
// run until something has happened.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace uitest {

// Once per process: offscreen host, custom controls, a private HOME/TMPDIR.
void InitOnce();
// The default skin of the source tree with some files replaced (or removed
// when the text is "<remove>"), made the process's skin.
void UseSkin(const std::map<std::string, std::string>& replaced = {});
// A product file with the default values and some replaced.
std::string ProductXml(const std::map<std::string, std::string>& values = {});
// Loads the product into the process's configuration record and resets the
// run-time fields the tests touch.
void LoadProduct(const std::map<std::string, std::string>& values = {});
// Runs the main loop until done() holds or timeoutMs passed; done()'s last value.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
void Pump(int ms);
// The private folder of this test process.
const std::string& WorkDir();
// Points the registry store at fresh files; returns the machine file.
std::string FreshRegistry();

}  // namespace uitest
