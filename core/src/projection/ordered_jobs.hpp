#pragma once
// A per-item job on the projection's workers whose failure is reported at
// its item: the first failing item in list order fails the whole pass,
// whichever worker met its failure first.
#include <exception>
#include <optional>
#include <vector>

#include "store/parallel.hpp"

namespace korvale::projection {

template <class Result, class Item, class Job>
std::vector<Result> run_in_item_order(const std::vector<Item>& items, Job&& job, const store::ChunkProgress& progress,
                                      const store::Parallelism& parallelism) {
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto outcomes = store::parallel_chunks<Item, Outcome>(
        items,
        [&](const Item& item) -> Outcome {
            try {
                return {job(item), nullptr};
            } catch (...) {
                return {std::nullopt, store::job_failure()};
            }
        },
        progress, parallelism);
    std::vector<Result> out;
    out.reserve(outcomes.size());
    for (Outcome& o : outcomes) {
        if (o.failure) std::rethrow_exception(o.failure);
        out.push_back(std::move(*o.result));
    }
    return out;
}

}  // namespace korvale::projection
