#pragma once

// Shared by the set-parameter tests: a fixture that gives each test its own
// parameter manager and undo manager, with a recording undo stack current,
// and puts back whatever managers and stack existed before.

#include "framework/app/KRApplication.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

#include <gtest/gtest.h>

namespace {

class KRSetParamValueFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedParamMgr = KRParamMgr::s_mgr;
        m_savedUndoMgr = KRUndoMgr::s_mgr;
        KRParamMgr::s_mgr = nullptr;
        KRUndoMgr::s_mgr = nullptr;
        KRParamMgr::initSingleton();
        KRUndoMgr::initSingleton();
        stack.setUndoRedoEnabled(true);
        KRUndoMgr::s_mgr->setCurStack(&stack);
    }
    void TearDown() override {
        KRUndoMgr::releaseSingleton();
        KRParamMgr::releaseSingleton();
        KRParamMgr::s_mgr = m_savedParamMgr;
        KRUndoMgr::s_mgr = m_savedUndoMgr;
    }

    KRParamPool& pool() { return KRParamMgr::s_mgr->getMainPool(); }
    KRUndoMgr& undoMgr() { return *KRUndoMgr::s_mgr; }

    // Adds param to the main pool, undo-sensitive when asked; returns it.
    template <typename T>
    T* addToPool(T* param, bool undoSensitive) {
        if (undoSensitive) {
            param->addFlags(KRParam::kUndoSensitive);
        }
        pool().addParam(param);
        return param;
    }

    KRUndoRedoStack stack;

private:
    KRParamMgr* m_savedParamMgr = nullptr;
    KRUndoMgr* m_savedUndoMgr = nullptr;
};

}  // namespace
