#pragma once
// What every concrete state has alike: its singleton, its names from the catalogue's tables,
// the entry reason it was created with and the frame of Run. A state adds its entry actions
// (OnEnter), its filter and its own event and timer handlers. A family of states that shares
// handlers puts them in a base of its own derived from AStateApp (TBase).
#include <cstdio>

#include "App/states/astate_app.h"
#include "catalog/application_events.h"
#include "osal/debug.h"

template <class TState, int STATE, class TBase = AStateApp>
class TStateApp : public TBase {
public:
    // Creates the singleton on first use, enters it with `reason` and runs the no-input timer;
    // the caller makes it current.
    static TState* CreateInstance(int reason) {
        if (s_poInstance == nullptr)
            s_poInstance = new TState();
        s_poInstance->SetEvent(reason);
        static_cast<TStateApp*>(s_poInstance)->StartNoInputTimer();
        return s_poInstance;
    }
    static AStateApp* CreateBase(int reason) { return CreateInstance(reason); }
    static TState* GetInstance() { return s_poInstance; }
    static void DestroyInstance() {
        delete s_poInstance;
        s_poInstance = nullptr;
    }

    const char* GetNameEvent() const override { return APPSTATE_GetReasonName(STATE, m_nEvent); }
    const char* GetNameState() const override { return APPSTATE_GetName(STATE); }
    int Run(AServiceMessage* message) override { return this->RunFrame(message); }
    void SetEvent(int reason) override {
        const int nNull = APPSTATE_GetReasonCount(STATE) - 1;
        if (reason < 0 || reason >= nNull) {
            printf("\n%s::SetEvent invalid\n", TState::CLASS_NAME);
            DEBG_ASSERT(reason >= 0 && reason < nNull);
            reason = nNull;
        }
        m_nEvent = reason;
        OnEnter(reason);
    }
    int HandleTimer(int timer) override { return this->DispatchTimer(timer); }
    int GetReason() const { return m_nEvent; }

protected:
    TStateApp() = default;
    // Entry actions of the state.
    virtual void OnEnter(int /*reason*/) {}
    // 1 when the state pauses the no-input power-off on entry.
    virtual int NoInputPaused() const { return 0; }
    // The no-input power-off on entry.
    virtual void StartNoInputTimer() { AStateApp::GeneralProcessSetNoInputTimer(NoInputPaused()); }

    int m_nEvent = 0;

private:
    static TState* s_poInstance;
};

template <class TState, int STATE, class TBase>
TState* TStateApp<TState, STATE, TBase>::s_poInstance = nullptr;
