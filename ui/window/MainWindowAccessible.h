#pragma once

// Screen readers announce the main window as a frame named by its title, as they announce any
// application's main window; a plain top-level widget would be a mere filler to them.
void InstallMainWindowAccessibleFactory();
