#pragma once
// NQueue<T>: the first-in first-out queue between the front end and the search. Until finish()
// marks the end of input the newest element is held back, so a pop needs two queued elements.
#include "base/nerror.h"
#include "base/nlinkedlist.h"

template <class T>
class NQueue {
public:
    NQueue() : m_nPushed(0), m_nPopped(0), m_bFinished(false) {}
    virtual ~NQueue() {}

    void push(T const& value);
    void finish() { m_bFinished = true; }
    bool isAvailable() const { return m_bFinished ? queued() > 0 : queued() > 1; }
    unsigned int queued() const { return m_nPushed - m_nPopped; }
    T pop();
    void reset();

private:
    NLinkedList<T> m_elements;
    unsigned int m_nPushed;
    unsigned int m_nPopped;
    bool m_bFinished;
};

template <class T>
void NQueue<T>::push(T const& value) {
    if (m_bFinished)
        Error::chuck("NQueue::push() - tried pushing a new element after NQueue::finish() has been called");
    m_elements.append(value);
    ++m_nPushed;
}

template <class T>
T NQueue<T>::pop() {
    if (!isAvailable())
        Error::chuck("NQueue::pop() - tried popping an element from the queue while none was available");
    T value(m_elements.head());
    m_elements.removeHead();
    ++m_nPopped;
    return value;
}

template <class T>
void NQueue<T>::reset() {
    m_elements.reset();
    m_nPushed = 0;
    m_nPopped = 0;
    m_bFinished = false;
}
