/*
 * Parses one message with cJSON and looks up each wanted name by a recursive walk of the tree, so
 * a value nested in a summary is found like one at the top. A member counts only when ValueText
 * can give a text for it; otherwise the walk goes on inside and behind it. The texts point into
 * the tree, which is freed on return, so they are copied into the result.
 */
#include "json/json_values.h"

#include <cjson/cJSON.h>

#include <memory>

namespace {

// The text a member stands for, or null when its value is none of the forms taken.
const char* ValueText(const cJSON* value) {
    if (cJSON_IsString(value))
        return value->valuestring;
    if (!cJSON_IsObject(value))
        return nullptr;
    const cJSON* response = cJSON_GetObjectItemCaseSensitive(value, "RESPONSE");
    if (cJSON_IsString(response))
        return response->valuestring;
    const cJSON* only = value->child;
    // A null `next` makes the first member the only one; with two members neither could stand for
    // the value.
    if (only != nullptr && only->next == nullptr && cJSON_IsString(only) && only->string != nullptr)
        return only->string;
    return nullptr;
}

// Depth first, members in the order of the text.
const cJSON* FindMember(const cJSON* node, const std::string& name) {
    for (const cJSON* child = node != nullptr ? node->child : nullptr; child != nullptr;
         child = child->next) {
        // Array elements have no name and are only searched inside.
        if (child->string != nullptr && name == child->string && ValueText(child) != nullptr)
            return child;
        const cJSON* inner = FindMember(child, name);
        if (inner != nullptr)
            return inner;
    }
    return nullptr;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> json_status_values(const std::string& message,
                                                                    const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> values;
    const std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(message.data(), message.size()),
                                                        cJSON_Delete);
    if (root == nullptr)
        return values;
    for (const std::string& name : names) {
        const cJSON* member = FindMember(root.get(), name);
        if (member != nullptr)
            values.emplace_back(name, ValueText(member));
    }
    return values;
}
