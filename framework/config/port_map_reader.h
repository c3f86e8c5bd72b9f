#pragma once
// Building the process's port map from the port-map document, and releasing it.
#include "xml/xml_node.h"

class IPort;

// Builds the map for the local node: nodes, the local node's links, services (opening the
// mailboxes of the local services and of the local brokers), topics. -1 when the map is already
// built (nothing changes), when the local node is not in the node table, or when a table holds
// a configuration error (what was read before the error stays, so the caller can release it).
int MakePortMap(XMLNode root, const char* localNode);
// MakePortMap, then -1 whatever happened.
int InitialPortMap(XMLNode root, const char* localNode);
// 0 when the node exists and became the local node, -1 otherwise.
int SetLocalNodeName(const char* name);
int DeletePortMap();
// A new mailbox port, not yet opened.
IPort* GetLocalPort();

// The table readers: 0, or -1 at a configuration error.
int AddNodes(XMLNode root);
int AddConnects(XMLNode root);
int AddServices(XMLNode root);
int AddTopics(XMLNode root);
