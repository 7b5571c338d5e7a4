/*
 * Declares the entry points for evaluating, previewing and managing award programs, scanning and
 * applying notes, and managing catalogs. The request type alone selects the overload, so two kinds
 * may share a reply type, as installing a catalog and adding a published one do. Removing a
 * program or a catalog answers nothing.
 */
#pragma once
// The arms of programs, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/programs/catalogs.hpp"
#include "handlers/programs/evaluate.hpp"
#include "handlers/programs/library.hpp"

namespace korvale::dispatch {

json::Written<programs::Report> arm(Session& session, requests::EvaluateProgram&& request);
programs::CompletionPage arm(Session& session, requests::CompletionEntries&& request);
// Scanning and applying are separate requests with separate reply types; applying takes its own
// request, not the scan's result.
programs::NotesScan arm(Session& session, requests::ScanNotes&& request);
handlers::NotesWritten arm(Session& session, requests::ApplyNotes&& request);
std::vector<programs::ProgramWithResult> arm(Session& session, requests::Programs&&);
handlers::SignedProgramReply arm(Session& session, requests::SignProgram&& request);
json::Written<programs::Report> arm(Session& session, requests::PreviewProgram&& request);
programs::Program arm(Session& session, requests::InstallProgram&& request);
void arm(Session& session, requests::RemoveProgram&& request);
programs::Program arm(Session& session, requests::SetProgramActive&& request);
// The request is unnamed in the list arms, since nothing in it affects the answer.
std::vector<catalog::Summary> arm(Session& session, requests::Catalogs&&);
handlers::InstalledCatalog arm(Session& session, requests::InstallCatalog&& request);
void arm(Session& session, requests::RemoveCatalog&& request);
handlers::PublishedIndexReply arm(Session& session, requests::PublishedPrograms&& request);
programs::Program arm(Session& session, requests::AddPublishedProgram&& request);
handlers::InstalledCatalog arm(Session& session, requests::AddPublishedCatalog&& request);

}  // namespace korvale::dispatch
