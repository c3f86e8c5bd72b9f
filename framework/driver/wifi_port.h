#pragma once
// Where the Wi-Fi query meets the machine. On the robot: the network and wireless-extension
// ioctls on a datagram socket. On this machine nothing of the machine's own interfaces is read:
// the answers come from a text file under the root, "/proc/net/if_answers/<interface>", one
// "key value" line per answer (absent key: that ioctl fails):
//   flags 0x1043 | hwaddr 00:1a:2b:3c:4d:5e | metric 0 | mtu 1500 | addr 192.168.10.1 |
//   dstaddr ... | broadaddr ... | netmask 255.255.255.0 | wname IEEE 802.11bgn | nwid 5 |
//   freq <mantissa> <exponent> | key <text> | essid <name to the end of the line> | mode 3
// The interface list "/proc/net/wireless" is the robot path resolved under the root as well.

// ioctl(2) on `socket` with the request and its ifreq or iwreq argument: 0 or -1.
int WIFI_PortIoctl(int socket, unsigned long request, void* argument);
