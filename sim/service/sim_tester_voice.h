#pragma once
// Members of the event log read out of the voice publications, so that a run's voice codes and
// detections can be checked without decoding payloads: "code" and "angle" of a voice code on
// "SoundAck", "keyword" of a keyword detection on "Keyword".
#include <string>

// The members (each with its leading comma) for a publication of `id` on `topic`; empty for
// any other publication or a payload too short to hold them.
std::string SIMTESTER_VoiceMembers(const char* topic, int id, const void* payload, int length);
