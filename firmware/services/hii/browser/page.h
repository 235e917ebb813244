// One form on the screen: the title and the banner above, the rows with the help beside them, the key hints below.
#pragma once

#include "firmware/services/hii/browser/dialogs.h"
#include "firmware/services/hii/browser/open_form_set.h"

// Where the user is in a form. It outlives the pages, which are made anew whenever the form may have changed.
struct PLACE {
  EFI_FORM_ID Form;
  bool IsEntrance = false;       // of the whole browser, so that Esc leaves it
  EFI_QUESTION_ID Question = 0;  // the chosen one
  size_t Choice = 0;             // its position among those that can be chosen, for when it has no id or is gone
  size_t TopLine = 0;
};

// The options of a one-of question that are not suppressed, or the entries of an ordered list in their order.
Result<Vector<CHOICE>> ChoicesOf(OpenFormSet& FormSet, const STATEMENT& Question);

class Page {
 public:
  Page(OpenFormSet& FormSet, PLACE& Place) : FormSet(FormSet), Place(Place) {}

  // Takes the texts and values as they are now. A form that is gone is EFI_NOT_FOUND.
  Result<> Load();

  Result<> Draw(Canvas& Screen);

  // Follows an arrow, page, Home or End key.
  void Move(uint16_t ScanCode);

  // Null in a form without questions.
  const STATEMENT* Chosen() const { return Questions.empty() ? nullptr : &ChosenRow().Statement; }

  bool HasStoredValues() const;
  bool HasDefaults() const;

 private:
  struct ROW {
    STATEMENT Statement;
    String Prompt;
    String Value;
    size_t FirstLine;
    size_t EndLine;
  };

  const ROW& ChosenRow() const { return Rows[Questions[Place.Choice]]; }
  void Choose(size_t Choice);
  void LayOut();
  size_t PromptWidthOf(const ROW& Row) const;
  void Scroll();
  Result<size_t> DrawHeading(Canvas& Screen);
  void DrawRow(Canvas& Screen, const ROW& Row);
  Result<> DrawHelp(Canvas& Screen);
  void DrawHints(Canvas& Screen);

  OpenFormSet& FormSet;
  PLACE& Place;
  Vector<ROW> Rows;
  Vector<size_t> Questions;  // the indexes of the rows that can be chosen

  // As last drawn.
  size_t BodyTop = 0;
  size_t BodyHeight = 1;
  size_t DividerColumn = 0;
  size_t PromptWidth = 0;
  size_t ValueWidth = 0;
};
