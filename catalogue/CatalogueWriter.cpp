/*
 * Holds the one transaction that an import's rows go into and turns the import's step and end
 * calls into commits. begin() opens it, while endStep() at a Commit boundary, commit() and
 * finish() end it through commitTransaction(). The first failure text is copied out of the store
 * straight away, since a later rollback may change what the store reports.
 */
#include "catalogue/CatalogueWriter.h"

#include "catalogue/CatalogueChanges.h"
#include "catalogue/CatalogueStore.h"

namespace tarnwick {

CatalogueWriter::~CatalogueWriter()
{
    // The rollback comes before written(), so listeners are told once the uncommitted rows are
    // gone.
    transaction_.reset();
    if (began_)
        CatalogueChanges::written(store_.aliases(), source_);
}

bool CatalogueWriter::begin()
{
    if (!began_) {
        began_ = true;
        CatalogueChanges::writing(store_.aliases(), QString());
    }
    failure_.reset();
    if (inTransaction())
        return true;
    transaction_.emplace(store_);
    if (!*transaction_) {
        transaction_.reset();
        return failed();
    }
    sinceBegin_.start();
    return true;
}

bool CatalogueWriter::inTransaction() const
{
    return transaction_ && transaction_->isActive() && store_.inTransaction();
}

bool CatalogueWriter::endStep(Boundary boundary, std::chrono::milliseconds budget)
{
    (void)budget;
    return boundary == Boundary::Step || commitTransaction();
}

bool CatalogueWriter::commit()
{
    return commitTransaction();
}

bool CatalogueWriter::finish(std::chrono::milliseconds commitInterval)
{
    (void)commitInterval;
    if (!commitTransaction())
        return false;
    // With commits_ at 3 and commitsEnded_ at 2 importEnded() runs; a second finish() without a
    // commit in between compares 3 with 3 and skips it.
    if (commits_ > commitsEnded_) {
        commitsEnded_ = commits_;
        importEnded();
    }
    return true;
}

bool CatalogueWriter::commitTransaction()
{
    if (!inTransaction()) {
        // None, or one a failed statement ended.
        transaction_.reset();
        return true;
    }
    if (!transaction_->commit()) {
        // Must precede the reset, whose rollback could replace the store's error.
        failed();
        transaction_.reset();
        return false;
    }
    transaction_.reset();
    ++commits_;
    return true;
}

void CatalogueWriter::rollback()
{
    transaction_.reset();
}

bool CatalogueWriter::failed()
{
    failure_ = Failure{store_.lastError(), storeFull()};
    return false;
}

QString CatalogueWriter::lastError() const
{
    return failure_ ? failure_->text : store_.lastError();
}

bool CatalogueWriter::diskFull() const
{
    return failure_ ? failure_->full : storeFull();
}

} // namespace tarnwick
