#pragma once
// Creating services, ports and link connectors by the class names of the port map. The caller
// owns the new object; null for a name that no class registered.
class IService;
class IPort;
class IConnect;

IService* ServiceForName(const char* className);
IPort* PortForName(const char* className);
IConnect* ConnectForName(const char* className);
