#pragma once
// A document shell that only hands out a registry of windows: views built without a frame
// find each other (and the board) through it as they would through the frame's.
#include "controls/viewregistry.h"
#include "datastore/document/dochooks.h"

namespace zvtest {

class ViewShell : public IDocumentShell {
 public:
  CViewRegistry* Views() override { return &views; }
  CViewRegistry views;
};

}  // namespace zvtest
