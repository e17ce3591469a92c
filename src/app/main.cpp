// The installer's executable: joins the arguments into the command line the
// process entry expects (without the program name) and runs it.
#include <string>

#include "app/process_entry.h"
#include "platform/os/version_note.h"

CV_VERSION_NOTE("1.0.0.1", "Corvane Web Installer", "1.0.0.1", "Corvane web installer", "Copyright Corvane");

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return wWinMain(commandLine);
}
