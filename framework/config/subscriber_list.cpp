/*
 * Keeps subscriber ids per topic in a list searched from the front by topic id. Adding creates a
 * missing topic, while removing and reading leave the set of topics as it is.
 */
#include "config/subscriber_list.h"

#include <algorithm>

TopicSubscribers_t* CSubscriberList::Find(int topic) {
    for (TopicSubscribers_t& entry : m_lstTopics) {
        if (entry.nTopicId == topic)
            return &entry;
    }
    return nullptr;
}

int CSubscriberList::Add(int topic, int subscriber) {
    TopicSubscribers_t* entry = Find(topic);
    if (entry == nullptr) {
        m_lstTopics.push_front(TopicSubscribers_t{topic, {}});
        entry = &m_lstTopics.front();
    }
    std::vector<int>& ids = entry->vecSubscribers;
    // A repeated id keeps its place: adding 11, 12 and 11 again leaves 12, 11.
    if (std::find(ids.begin(), ids.end(), subscriber) == ids.end())
        ids.insert(ids.begin(), subscriber);
    return static_cast<int>(m_lstTopics.size());
}

int CSubscriberList::Remove(int topic, int subscriber) {
    TopicSubscribers_t* entry = Find(topic);
    if (entry == nullptr)
        return 0;
    std::vector<int>& ids = entry->vecSubscribers;
    const auto it = std::find(ids.begin(), ids.end(), subscriber);
    // An id that is not found changes nothing, and the current count is returned.
    if (it != ids.end())
        ids.erase(it);
    return static_cast<int>(ids.size());
}

std::vector<int> CSubscriberList::Get(int topic) const {
    for (const TopicSubscribers_t& entry : m_lstTopics) {
        if (entry.nTopicId == topic)
            return entry.vecSubscribers;
    }
    return {};
}
