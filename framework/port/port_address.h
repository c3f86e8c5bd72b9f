#pragma once
// Port addresses: a name, then decimal numbers, each field after a ":"
// ("/Motion:256:256:1025"). A number is read up to its first non-digit; a missing one is 0.

constexpr int PORT_MAX_ADDRESS = 256;

// Copies the text before the first ":" into `name` (cut to `size` - 1 characters) and the
// numbers of the following fields into `numbers`.
void PORT_ParseAddress(const char* address, char* name, int size, int* numbers, int count);
