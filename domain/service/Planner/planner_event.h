#pragma once
// What every event class of an event-driven planner (zigzag, macro) has in common: one
// process-wide object, created on first use and deleted with the planner's events, and the
// event's number and names, which the event class declares as m_nID, m_pcNameEvent and
// m_pcNameState. `Base` is the planner's abstract event.

template <class Event, class Base>
class TPlannerEvent : public Base {
public:
    static Event* GetInstance() {
        if (m_poEvent == nullptr)
            m_poEvent = new Event();
        return m_poEvent;
    }
    static void DestroyInstance() {
        delete m_poEvent;
        m_poEvent = nullptr;
    }
    int GetID() override { return Event::m_nID; }
    const char* GetNameEvent() override { return Event::m_pcNameEvent; }
    const char* GetNameState() override { return Event::m_pcNameState; }

private:
    static Event* m_poEvent;
};

template <class Event, class Base>
Event* TPlannerEvent<Event, Base>::m_poEvent = nullptr;
