// Points the registry store at files of a fresh temporary folder for the
// lifetime of the object.
#pragma once

#include <string>

#include "child_process.h"
#include "platform/os/registry.h"

namespace cvtest {

class RegistrySandbox {
public:
    RegistrySandbox() : dir_(MakeTempFolder("reg")) {
        cvos::SetRegistryFilesForTesting(dir_ + "/user.json", dir_ + "/machine.json");
    }
    ~RegistrySandbox() { cvos::SetRegistryFilesForTesting("", ""); }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    std::string dir_;
};

}  // namespace cvtest
