#pragma once
// The frame of the phone and web control link and of the data link: a 12-byte header, then the
// body. A JSON frame carries one JSON text without its zero; a file travels as packets of at
// most 4084 body bytes, the first opening with the file's name.
#include <cstddef>
#include <cstdint>

constexpr uint8_t COMMUNICATION_START_MARK = 13;
constexpr uint8_t COMMUNICATION_TYPE_JSON = 4;
constexpr unsigned int COMMUNICATION_HEADER_SIZE = 12;
constexpr unsigned int COMMUNICATION_MAX_BODY = 4096;
constexpr unsigned int COMMUNICATION_FILE_BODY = COMMUNICATION_MAX_BODY - COMMUNICATION_HEADER_SIZE;

#pragma pack(push, 1)
struct CommunicationPacketHeader {
    uint8_t nStartMark;   // always 13
    uint8_t nType;        // 4 JSON, else one packet of a file
    uint8_t nSequence;    // written 0, ignored on receipt
    uint8_t nNameLength;  // length of the file name opening packet 0; 0 for JSON
    uint16_t nIndex;      // packet index from 0 (little-endian on the wire, as on the robot)
    uint16_t nCount;      // packets of the file; 1 for JSON
    uint16_t nBodyLength;
    uint16_t nReserved;
};
#pragma pack(pop)
static_assert(sizeof(CommunicationPacketHeader) == COMMUNICATION_HEADER_SIZE, "the link header is 12 bytes");
static_assert(offsetof(CommunicationPacketHeader, nBodyLength) == 8, "link header layout");
