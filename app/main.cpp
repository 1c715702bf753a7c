/*
 * Calls IgnoreBrokenPipes first, then exits with App's Run result.
 */
#include "app/App.h"
#include "platform/SessionEnd.h"

int main(int argc, char** argv) {
    platform::IgnoreBrokenPipes();
    App app(argc, argv);
    return app.Run();
}
