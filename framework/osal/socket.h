/*
 * A serving link goes through create, bind, listen and accept, the other side through create and
 * connect; both then send, receive and close. Failures come back negative, and SOCK_GetError gives
 * the reason when a system call was what failed.
 */
#pragma once
// IPv4 sockets (SOCK_), descriptor based.
#include <sys/socket.h>

// SOCK_Create returns -1 for a value outside these two.
enum SOCK_PROTOCOL_TYPE { eSOCK_TCP = 1, eSOCK_UDP = 2 };

int SOCK_StartUp();
int SOCK_CleanUp();
int SOCK_Create(int kind);
int SOCK_Bind(int s, const struct sockaddr* address, int length);
int SOCK_Listen(int s, int backlog);
int SOCK_Accept(int s, struct sockaddr* address, int* length);
int SOCK_Connect(int s, const struct sockaddr* address, int length);
int SOCK_Receive(int s, void* buffer, int length);
int SOCK_Send(int s, const void* buffer, int length);
int SOCK_Sendto(int s, const void* buffer, int length, int flags, const struct sockaddr* address,
                int addressLength);
int SOCK_ReceiveFrom(int s, void* buffer, int length, int flags, struct sockaddr* address,
                     int* addressLength);
int SOCK_Close(int s);
int SOCK_GetError();
int SOCK_SetBlockingEnable(int s, int on);
int SOCK_SetSendTimeout(int s, int ms);
int SOCK_SetReceiveTimeout(int s, int ms);
int SOCK_SetSendBufferSize(int s, int bytes);
int SOCK_SetReceiveBufferSize(int s, int bytes);
// For the two getters that take a socket, -2 means that the text buffer is too small.
int SOCK_GetLocalIPAddress(int s, char* text, int size);
int SOCK_GetPeerIPAddress(int s, char* text, int size);
int SOCK_GetCurrentIPAddress(char* text, int size);
