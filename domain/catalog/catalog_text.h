#pragma once
// Texts written into the fixed-size text fields of message payloads. A field is never written
// past its end: a text that does not fit with its terminating zero is either cut or refused,
// as the field's message decides.

enum eCatalogTextFit_t {
    // Keep the first fieldSize - 1 characters and the terminating zero.
    eCATALOG_TEXT_CUT = 0,
    // Write nothing: a cut file name or path would name another file.
    eCATALOG_TEXT_REFUSE = 1,
};

// Copies `text` with its terminating zero to `field` (`fieldSize` bytes). Reads at most
// `fieldSize` characters of `text`. Returns the characters written without the zero, or -1 for
// a null text or field, a field of no size, and a refused text (the field is then unchanged).
int CATALOG_CopyText(char* field, int fieldSize, const char* text, eCatalogTextFit_t fit);
