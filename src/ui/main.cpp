/*
 * Builds the application object and returns Run's result as exit status.
 */
#include "viewer_app.h"

int main(int argc, char** argv) {
    Cvarn_pit_viewerApp app;
    return app.Run(argc, argv);
}
