// The store beside an engine opened as the engine opens it for its show, for
// the benchmarks that run a show inside their own process.
#pragma once

#include "engine/app/saver_app_win.h"
#include "engine/show/show_worker_win.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace showbench {

struct BenchStore {
    SaverApp app;
    std::string folder; // the engine's folder, with its separator

    // False, said on stderr in the benchmark's name, when the store beside
    // the engine cannot be opened.
    bool open(const char* bench, const char* engine) {
        if (!app.openContentFor(engine, true)) {
            std::fprintf(stderr, "%s: cannot open the store of %s\n", bench, engine);
            return false;
        }
        folder = engine;
        folder.erase(folder.find_last_of("\\/") + 1);
        return true;
    }
    LoadedContent& content() { return app.content(); }
    // The picture worker of the show, from the first item.
    std::unique_ptr<ShowWorker> pictureWorker(std::atomic<int32_t>* position) {
        return std::make_unique<ShowWorker>(app.contentStore(), content().settings,
                                            content().content, folder, 0, position);
    }
};

} // namespace showbench
