// The window's fixed-pitch font: the list, the header line, the recent list
// and the XML editor all show their text in it.
#pragma once

#include <QFont>

// "Courier New" with a character cell 19 pixels high.
QFont ListFont();
