// sonovis: the program's entry point.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DeviceList.h"
#include "app/OfflineRender.h"
#include "app/Program.h"
#include "app/SongScan.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    // Skips argv[0], so only the user's arguments are parsed.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const sv::CommandLine command = sv::ParseCommandLine(arguments);
    // Every mode except Show returns from here. The exit code is 0 for the informational modes, 1
    // when the user directories are unknown and 2 for bad arguments, which also prints the usage
    // text.
    switch (command.mode) {
        case sv::CommandLine::Mode::Help:
            std::cout << sv::UsageText() << sv::GeneratorListText(sv::InstalledGeneratorNames());
            return 0;
        case sv::CommandLine::Mode::Version:
            std::cout << "sonovis " << SV_VERSION << "\n";
            return 0;
        case sv::CommandLine::Mode::ListDevices:
            sv::PrintDeviceList(std::cout);
            return 0;
        case sv::CommandLine::Mode::Scan:
            return sv::RunScanCommand(command.files, command.json, std::cout);
        case sv::CommandLine::Mode::Render: {
            if (!sv::UserDirectoriesKnown(std::cerr)) {
                return 1;
            }
            std::string error;
            auto options = sv::ParseRenderOptions(command.renderArguments, &error);
            if (!options) {
                std::cerr << "sonovis: " << error << "\n\n" << sv::UsageText();
                return 2;
            }
            // Tells the render whether stderr is a terminal.
            return sv::RunOfflineRender(*options, std::cout, std::cerr, &std::cerr,
                                        ::isatty(STDERR_FILENO) == 1);
        }
        case sv::CommandLine::Mode::Invalid:
            std::cerr << "sonovis: " << command.error << "\n\n" << sv::UsageText();
            return 2;
        case sv::CommandLine::Mode::Show:
            if (!sv::UserDirectoriesKnown(std::cerr)) {
                return 1;
            }
            break;
    }
    // Only Show reaches this point. Its options are stored in Program() before RunProgram starts,
    // and RunProgram still receives the original argc and argv.
    sv::Program().liveRequested = command.live;
    sv::Program().midiInPath = command.midiInPath;
    sv::Program().scaleOption = command.scale;
    return sv::RunProgram(argc, argv, command.songPath);
}
