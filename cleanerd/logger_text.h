#pragma once
// Text lines for the logger services: a user message of id 0 whose payload is the text.

class AServiceMessage;

// Formats at most 126 characters and a zero into the message's payload and sends it, waiting for
// room without limit; the send result, -1 for a null message or format.
int SendTextToLogger(AServiceMessage* message, const char* format, ...) __attribute__((format(printf, 2, 3)));
