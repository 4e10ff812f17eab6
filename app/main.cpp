// The player's entry: the command line, the application object, the main window, and the event
// loop until the main window is closed. A file named on the command line is scanned once the
// window is up, as if chosen with Open File.
#include <iostream>
#include <string>
#include <vector>

#include "app/PlayerArguments.h"
#include "platform/gui/Application.h"
#include "ui/MainWindow.h"

int main(int argc, char** argv) {
    const app::PlayerArguments arguments =
        app::ParsePlayerArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (arguments.exitCode) {
        (*arguments.exitCode == 0 ? std::cout : std::cerr) << arguments.text << std::flush;
        return *arguments.exitCode;
    }
    platform::TApplication& application = platform::Application();
    application.Initialize();
    application.CreateForm(ui::Form1);
    if (arguments.container) {
        application.Post([path = *arguments.container] { ui::Form1->OpenContainer(path); });
    }
    application.Run();
    return 0;
}
