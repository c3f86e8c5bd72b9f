// ALSA control type "cleaner_sim": the robot's sound card mixer on this machine. It offers the
// loudspeaker volume "Playback Volume" (the simple mixer element "Playback") and the amplifier
// switch "Speaker Playback Off" (enumerated, items 0 to 3: 3 on, 0 off). Every setting is a line
// of the journal with the loudspeaker tape's position. The configuration names the folder of
// the files and may leave one element out ({ omit "Speaker Playback Off" }), as a card without
// it would.
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sim_audio_files.h"

namespace {

// One mixer element with its range, which starts at 0, and its present value. The table's nValue
// is the setting a newly opened control starts with.
struct Element {
    const char* pcName;
    int nType;  // SND_CTL_ELEM_TYPE_INTEGER or _ENUMERATED
    long nMax;
    long nValue;
};

const Element kElements[] = {
    {"Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 255, 192},
    {"Speaker Playback Off", SND_CTL_ELEM_TYPE_ENUMERATED, 3, 0},
};

// One opened control. The elements are its own copies, so a setting made through one handle is not
// seen through another; an element's key is its index in aElements, which stays fixed after
// Configure.
struct SimCtl {
    snd_ctl_ext_t ext;
    std::string strFolder;
    std::vector<Element> aElements;
};

SimCtl* Of(snd_ctl_ext_t* ext) {
    return static_cast<SimCtl*>(ext->private_data);
}

// Every access by key passes through here, so an unknown key, the "not found" one included, gives
// null and the callers answer -EINVAL.
Element* Find(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key) {
    SimCtl* ctl = Of(ext);
    return key < ctl->aElements.size() ? &ctl->aElements[key] : nullptr;
}

int Count(snd_ctl_ext_t* ext) {
    return static_cast<int>(Of(ext)->aElements.size());
}

// Offsets count from 0 over the elements kept by Configure, so leaving one out moves up those
// after it.
int List(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
    if (offset >= Of(ext)->aElements.size())
        return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, Of(ext)->aElements[offset].pcName);
    return 0;
}

snd_ctl_ext_key_t FindElement(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
    const unsigned int numid = snd_ctl_elem_id_get_numid(id);
    const std::vector<Element>& elements = Of(ext)->aElements;
    // A numid counts from 1 while keys count from 0, so numid 2 is key 1. A numid of 0 means that
    // none was given, and the name decides.
    if (numid > 0)
        return numid <= elements.size() ? numid - 1 : SND_CTL_EXT_KEY_NOT_FOUND;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (std::strcmp(elements[i].pcName, snd_ctl_elem_id_get_name(id)) == 0)
            return i;
    }
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int Attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* access,
              unsigned int* count) {
    const Element* element = Find(ext, key);
    if (element == nullptr)
        return -EINVAL;
    *type = element->nType;
    *access = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 1;
    return 0;
}

int IntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* min, long* max, long* step) {
    const Element* element = Find(ext, key);
    if (element == nullptr)
        return -EINVAL;
    *min = 0;
    *max = element->nMax;
    *step = 1;
    return 0;
}

int EnumeratedInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items) {
    const Element* element = Find(ext, key);
    if (element == nullptr)
        return -EINVAL;
    *items = static_cast<unsigned int>(element->nMax + 1);
    return 0;
}

int EnumeratedName(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int item, char* name, size_t size) {
    const Element* element = Find(ext, key);
    if (element == nullptr || item > element->nMax)
        return -EINVAL;
    // An item's name is its own number in decimal, so item 3 is called "3".
    snprintf(name, size, "%u", item);
    return 0;
}

int ReadInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    const Element* element = Find(ext, key);
    if (element == nullptr)
        return -EINVAL;
    *value = element->nValue;
    return 0;
}

int ReadEnumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* item) {
    const Element* element = Find(ext, key);
    if (element == nullptr)
        return -EINVAL;
    *item = static_cast<unsigned int>(element->nValue);
    return 0;
}

// 1 when the value changed, 0 when it stays.
int Set(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long value) {
    // Both kinds of element are written through here. A value outside 0 to nMax is refused before
    // anything is stored or journalled.
    Element* element = Find(ext, key);
    if (element == nullptr || value < 0 || value > element->nMax)
        return -EINVAL;
    // Compared before the store, or the old value would be gone. Setting the volume to 192 when it
    // is 192 already returns 0, yet still adds a journal line.
    const bool bChanged = element->nValue != value;
    element->nValue = value;
    const std::string folder = Of(ext)->strFolder;
    SimAudioJournal(folder, "default",
                    "set \"" + std::string(element->pcName) + "\" " + std::to_string(value),
                    SimAudioTapeFrames(folder));
    return bChanged ? 1 : 0;
}

// Each element has a count of 1, so only the first value is read.
int WriteInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    return Set(ext, key, value[0]);
}

int WriteEnumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* item) {
    return Set(ext, key, static_cast<long>(item[0]));
}

void Subscribe(snd_ctl_ext_t*, int) {}

// Elements change only by writes through the handle and no events are queued, so there is never
// one to hand out; -EAGAIN says so without blocking.
int ReadEvent(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned int*) {
    return -EAGAIN;
}

// ALSA calls this when the handle is closed. The SimCtl holds the ext structure itself, so nothing
// may use either afterwards.
void Close(snd_ctl_ext_t* ext) {
    delete Of(ext);
}

// Each opened control keeps a pointer to this table, so it has to live as long as the plugin is
// loaded.
const snd_ctl_ext_callback_t kCallbacks = [] {
    snd_ctl_ext_callback_t callbacks;
    // Callbacks that are not set below must be null, so that ALSA takes them as not provided.
    std::memset(&callbacks, 0, sizeof(callbacks));
    callbacks.close = Close;
    callbacks.elem_count = Count;
    callbacks.elem_list = List;
    callbacks.find_elem = FindElement;
    callbacks.get_attribute = Attribute;
    callbacks.get_integer_info = IntegerInfo;
    callbacks.get_enumerated_info = EnumeratedInfo;
    callbacks.get_enumerated_name = EnumeratedName;
    callbacks.read_integer = ReadInteger;
    callbacks.read_enumerated = ReadEnumerated;
    callbacks.write_integer = WriteInteger;
    callbacks.write_enumerated = WriteEnumerated;
    callbacks.subscribe_events = Subscribe;
    callbacks.read_event = ReadEvent;
    return callbacks;
}();

int Configure(SimCtl* ctl, snd_config_t* conf) {
    std::string omit;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* node = snd_config_iterator_entry(i);
        const char* id = nullptr;
        const char* text = nullptr;
        if (snd_config_get_id(node, &id) < 0)
            continue;
        // These fields belong to ALSA's own configuration syntax and are no settings of this
        // plugin.
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0)
            continue;
        // An unknown field is refused and not skipped, so that a misspelt "omit" cannot pass
        // unnoticed. A known field whose value is not a string is refused too.
        if ((std::strcmp(id, "folder") != 0 && std::strcmp(id, "omit") != 0) ||
            snd_config_get_string(node, &text) < 0) {
            SNDERR("cleaner_sim: bad field %s", id);
            return -EINVAL;
        }
        (std::strcmp(id, "folder") == 0 ? ctl->strFolder : omit) = text;
    }
    if (ctl->strFolder.empty()) {
        SNDERR("cleaner_sim: no folder");
        return -EINVAL;
    }
    // The table's order is kept. Without an "omit" field, or with one that matches no name
    // exactly, both elements are offered.
    for (const Element& element : kElements) {
        if (omit != element.pcName)
            ctl->aElements.push_back(element);
    }
    return 0;
}

}  // namespace

extern "C" {

// The entry point ALSA calls to open a control of this type. Until snd_ctl_ext_create succeeds the
// SimCtl is owned here and deleted on each error path; afterwards it belongs to the handle and
// Close deletes it.
__attribute__((visibility("default"))) SND_CTL_PLUGIN_DEFINE_FUNC(cleaner_sim) {
    (void)root;
    // The parentheses zero the ext structure, which leaves its unset fields at 0 and the strings
    // copied below terminated.
    SimCtl* ctl = new SimCtl();
    int err = Configure(ctl, conf);
    if (err < 0) {
        delete ctl;
        return err;
    }
    ctl->ext.version = SND_CTL_EXT_VERSION;
    ctl->ext.card_idx = 0;
    std::strncpy(ctl->ext.id, "CleanerSim", sizeof(ctl->ext.id) - 1);
    std::strncpy(ctl->ext.driver, "cleaner_sim", sizeof(ctl->ext.driver) - 1);
    std::strncpy(ctl->ext.name, "Simulated robot", sizeof(ctl->ext.name) - 1);
    std::strncpy(ctl->ext.longname, "Simulated robot sound card", sizeof(ctl->ext.longname) - 1);
    std::strncpy(ctl->ext.mixername, "Simulated robot mixer", sizeof(ctl->ext.mixername) - 1);
    // There is no descriptor to wait on, in keeping with ReadEvent having no events.
    ctl->ext.poll_fd = -1;
    ctl->ext.callback = &kCallbacks;
    // Of() gets back from the ext to its SimCtl through this pointer, so it has to be set before
    // any callback can run.
    ctl->ext.private_data = ctl;
    err = snd_ctl_ext_create(&ctl->ext, name, mode);
    if (err < 0) {
        delete ctl;
        return err;
    }
    *handlep = ctl->ext.handle;
    return 0;
}

// Exports the version symbol that ALSA looks up when it loads the plugin.
__attribute__((visibility("default"))) SND_CTL_PLUGIN_SYMBOL(cleaner_sim)

}  // extern "C"
