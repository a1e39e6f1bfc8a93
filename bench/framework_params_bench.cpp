// Loading a large preference file: every record is looked up by id in the
// pool it is read into, so the cost of a lookup decides how loading scales.
#include "framework/app/KRPrefMgr.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringCParam.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kRecordCount = 32000;

KRStringC recordId(int i) { return KRStringC("bench-pref-" + std::to_string(i)); }

// Parameters of the four commonest preference types, each away from its
// default so that saving writes it.
void fillPool(KRParamPool& pool, int count) {
    pool.reserve(count);
    for (int i = 0; i < count; ++i) {
        const KRStringC id = recordId(i);
        switch (i % 4) {
            case 0:
                pool.createFloatParam(nullptr, KRStringC(), id)->setValue(0.5f + static_cast<float>(i), nullptr);
                break;
            case 1:
                pool.createIntParam(nullptr, KRStringC(), id)->setValue(i, nullptr);
                break;
            case 2:
                pool.createBoolParam(nullptr, KRStringC(), id, false)->setValue(true, nullptr);
                break;
            default:
                pool.createStringCParam(nullptr, id)->setValue(KRStringC("value-" + std::to_string(i)));
                break;
        }
    }
}

// A preference file of kRecordCount records with distinct ids, written once
// into a folder of its own and removed at exit.
class PrefFile {
public:
    PrefFile() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/loftan-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        m_folder = pattern;
        m_path = m_folder + "/bench.pref";
        KRParamPool pool;
        fillPool(pool, kRecordCount);
        KRPrefMgr::SavePrefOptions options(KRPrefMgr::kSelectAll);
        if (KRPrefMgr::savePreferences(path(), pool, options) != KRPrefMgr::kDone) {
            std::fprintf(stderr, "cannot write %s\n", m_path.c_str());
            std::abort();
        }
        struct stat info {};
        if (::stat(m_path.c_str(), &info) == 0) {
            m_bytes = static_cast<long long>(info.st_size);
        }
    }
    ~PrefFile() {
        std::remove(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    PrefFile(const PrefFile&) = delete;
    PrefFile& operator=(const PrefFile&) = delete;

    KRStringW path() const { return KRStringW(m_path.c_str()); }
    long long bytes() const { return m_bytes; }

private:
    std::string m_folder;
    std::string m_path;
    long long m_bytes = 0;
};

const PrefFile& prefFile() {
    static const PrefFile file;
    return file;
}

int load(const KRStringW& path, KRParamPool& pool) {
    KRPrefMgr::LoadPrefOptions options(KRPrefMgr::kSelectAll);
    return KRPrefMgr::loadPreferences(path, pool, options);
}

// Every record misses in the pool and makes its parameter: the start-up
// case of a program that reads its preferences before creating them.
void BM_LoadPreferencesIntoEmptyPool(benchmark::State& state) {
    const KRStringW path = prefFile().path();
    for (auto _ : state) {
        KRParamPool pool;
        if (load(path, pool) != KRPrefMgr::kDone || pool.getNumParams() != kRecordCount) {
            state.SkipWithError("load failed");
            break;
        }
        // The pool's release is not part of the load.
        state.PauseTiming();
        pool.removeAllParams();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecordCount);
    state.SetBytesProcessed(state.iterations() * prefFile().bytes());
}
BENCHMARK(BM_LoadPreferencesIntoEmptyPool)->Unit(benchmark::kMillisecond);

// Every record finds its parameter: the pool already holds them all.
void BM_LoadPreferencesIntoFilledPool(benchmark::State& state) {
    const KRStringW path = prefFile().path();
    KRParamPool pool;
    fillPool(pool, kRecordCount);
    for (auto _ : state) {
        if (load(path, pool) != KRPrefMgr::kDone) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecordCount);
    state.SetBytesProcessed(state.iterations() * prefFile().bytes());
}
BENCHMARK(BM_LoadPreferencesIntoFilledPool)->Unit(benchmark::kMillisecond);

}  // namespace
