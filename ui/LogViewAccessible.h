#pragma once

class LogView;

// Screen readers reach the log pane's text and caret through this interface. Its offsets are
// int, which a huge log overflows: it exposes the lines around the view and the caret, a few
// hundred lines, with offsets counted from the first of them.
void InstallLogViewAccessibleFactory();
int AccessibleCaretOffset(const LogView& View);
