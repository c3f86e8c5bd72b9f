#include "registry/object_for_name.h"

#include "registry/class_entry.h"

// The factories of REGISTER_CLASS_FOR_NAME hand out the interface pointer as void*.
IService* ServiceForName(const char* className) {
    return static_cast<IService*>(CClassEntry::GetClassForName(className));
}

IPort* PortForName(const char* className) {
    return static_cast<IPort*>(CClassEntry::GetClassForName(className));
}

IConnect* ConnectForName(const char* className) {
    return static_cast<IConnect*>(CClassEntry::GetClassForName(className));
}
