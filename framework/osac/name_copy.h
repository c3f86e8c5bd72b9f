#pragma once
// Own copies of object names, allocated through the memory layer so that a failed copy is
// reported (the "DEBG_Assert(<what>)" line with the caller's function and line) instead of
// throwing; the object then goes on without a name.

namespace OSAC {

char* CopyName(const char* name, const char* what, const char* function, int line);
// Frees the copy (null is fine) and clears the pointer.
void FreeName(char*& name);

}  // namespace OSAC
