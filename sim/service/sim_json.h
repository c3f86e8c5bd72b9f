#pragma once
// Small pieces of the JSON the simulator writes (events.jsonl, summary.json, progress.json):
// quoted strings, numbers that stay valid JSON, hexadecimal codes and bytes.
#include <cstdint>
#include <string>

// The text as a JSON string, quotes included.
std::string SIMJSON_String(const std::string& text);
// A number with `decimals` places; a value that is not finite becomes null.
std::string SIMJSON_Number(double value, int decimals);
// "0x" and eight hexadecimal digits, quoted.
std::string SIMJSON_Hex32(uint32_t value);
// The bytes as one quoted string of hexadecimal pairs.
std::string SIMJSON_HexBytes(const void* data, int length);
