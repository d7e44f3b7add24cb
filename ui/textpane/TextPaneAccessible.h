#pragma once

class TextPane;

// Screen readers reach the text pane's text and caret through this interface. Its offsets are
// int, which a huge text overflows: it exposes the lines around the view and the caret, a few
// hundred lines, with offsets counted from the first of them.
void InstallTextPaneAccessibleFactory();
int AccessibleCaretOffset(const TextPane& View);
