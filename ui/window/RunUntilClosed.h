#pragma once

class MainWindow;

// Runs the application's event loop until Window is closed, and gives the program's exit code.
// A scan still running then is not waited for: it only reads and nothing of it outlives the
// run, and a thread blocked in a read of a hung network or FUSE file system would hold the exit
// for ever. A removal still running stops after the attempt in hand, which ends whole, and the
// program ends once it has (the window has gone already). SIGTERM, SIGINT and SIGHUP end the
// program from the loop, in the middle of a pass if one runs. However the program ends, the task
// bar entry has been told to hide the progress first.
int RunUntilClosed(MainWindow& Window);
