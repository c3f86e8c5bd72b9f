#pragma once
// The subscribers that a publisher's process has recorded, per topic. The newest topic list and
// the newest subscriber come first, so a publication reaches the most recent subscriber first.
#include <list>
#include <vector>

struct TopicSubscribers_t {
    int nTopicId;
    std::vector<int> vecSubscribers;  // service ids, newest first
};

class CSubscriberList {
public:
    // Records the subscriber (once per topic); the number of topic lists.
    int Add(int topic, int subscriber);
    // Removes the subscriber's entry; the number of subscribers left, 0 without a topic list.
    // An emptied topic list stays.
    int Remove(int topic, int subscriber);
    // Copy of the topic's subscriber ids; empty when there is none.
    std::vector<int> Get(int topic) const;
    const std::list<TopicSubscribers_t>& GetTopics() const { return m_lstTopics; }

private:
    TopicSubscribers_t* Find(int topic);

    std::list<TopicSubscribers_t> m_lstTopics;
};
