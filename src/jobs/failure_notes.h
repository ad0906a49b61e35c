// What the window tells the seller about a job's failures: one note per failed address, and
// what to do about them.
#pragma once

#include <vector>

#include "base/types.h"
#include "jobs/window_state.h"

namespace kelvrane {

// The note of one failure (GBK): 未能保存：ADDRESS（REASON） for a file,
// 未能下载：ADDRESS（REASON） for a document or style sheet, and for the item page what became of
// it, with what to do when the seller can do something about it.
Text FailureNote(const SaveFailure& failure);

// 再次点击"立即下载"可补全缺少的文件 when a run again can fetch what is missing (a file, a document
// or the item page failed); empty otherwise.
Text RetryAdvice(const std::vector<SaveFailure>& failures);

// The notes of a job's failures, one a line ("\r\n" apart), followed by the retry advice when
// there is one; empty when nothing failed.
Text FailureNotes(const std::vector<SaveFailure>& failures);

}  // namespace kelvrane
