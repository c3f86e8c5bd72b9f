#pragma once
// An object that is one contiguous block of bytes on the wire.

class ISerializable {
public:
    virtual ~ISerializable() {}
    // The block; its size through `size` when that is not null.
    virtual signed char* Serialize(int* size) = 0;
    // Takes `frame` of `size` bytes as the object's block, without copying it.
    virtual int Unserialize(char* frame, int size) = 0;
};
