// The message bar over the list that tells at once when the file shown is
// not a PIT table: its first four bytes are not the PIT signature. Such a
// file still loads as its bytes say (the list shows what they make), but
// the user must not take it for a table. The bar shows while the table
// shown came from (or went to) a file and has another signature.
#pragma once

#include <QString>
#include <cstdint>

#include "window_part.h"

class PitDocument;
class QFrame;
class QLabel;
class QWidget;

// "not a PIT table: its signature is 0x746f6f72, a PIT table's is 0x12349876"
QString SignatureWarningText(uint32_t signature);

class SignatureWarningPart : public WindowPart {
    Q_OBJECT
public:
    // `window` is the parent of the bar.
    SignatureWarningPart(PitDocument& document, QWidget* window);

    QFrame* Bar() const { return m_bar; }
    QLabel* Text() const { return m_text; }

private:
    void Update();

    PitDocument& m_document;
    QFrame* m_bar = nullptr;
    QLabel* m_text = nullptr;
};
