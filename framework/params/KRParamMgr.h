#pragma once

#include "framework/params/KRParamPool.h"

// The application's parameter manager: it owns the main pool, in which the
// framework parameters and preferences, the set-parameter-value command and
// the 3D layer's parameters live. Listeners that start or stop listening
// without naming a pool use this pool.
//
// There is one instance, s_mgr, made by the application's framework
// initialisation (initSingleton) and released by its framework release
// (releaseSingleton); s_mgr is null outside that span.
class KRParamMgr {
public:
    // The main pool, with room for 1000 parameters.
    KRParamMgr();
    // Destroys the main pool (its parameters are removed with their event).
    virtual ~KRParamMgr();
    KRParamMgr(const KRParamMgr&) = delete;
    KRParamMgr& operator=(const KRParamMgr&) = delete;

    KRParamPool& getMainPool() { return m_mainPool; }
    const KRParamPool& getMainPool() const { return m_mainPool; }

    // The single instance; null before initSingleton and after
    // releaseSingleton.
    static KRParamMgr* s_mgr;
    // Makes the instance when there is none; returns it.
    static KRParamMgr* initSingleton();
    // Removes every parameter from the main pool, deletes the instance and
    // clears s_mgr. Nothing when there is no instance.
    static void releaseSingleton();
    // The main pool of the instance; null when there is none.
    static KRParamPool* getMainPoolOfSingleton();

private:
    KRParamPool m_mainPool;
};
