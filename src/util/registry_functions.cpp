// Registry strings of FuntionImpl, on the registry store of the platform layer.
#include "platform/os/registry.h"
#include "util/function_impl.h"

namespace FuntionImpl {
namespace {

cvos::RegistryHive HiveOf(RegRoot root) {
    return root == RegRoot::LocalMachine ? cvos::RegistryHive::LocalMachine : cvos::RegistryHive::CurrentUser;
}

}  // namespace

std::string RegReadString(RegRoot root, const std::string& subKey, const std::string& valueName) {
    std::string text;
    if (!cvos::RegistryReadString(HiveOf(root), subKey, valueName, text)) return {};
    return text;
}

bool RegWriteString(RegRoot root, const std::string& subKey, const std::string& valueName, const std::string& text) {
    return cvos::RegistryWriteString(HiveOf(root), subKey, valueName, text);
}

}  // namespace FuntionImpl
