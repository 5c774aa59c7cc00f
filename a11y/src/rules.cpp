// The fixed texts of the 32 rules, their categories and the names of the outcomes.
#include "folvex/a11y/rules.h"

namespace folvex_a11y {

namespace {

// Holds the wording of the accessibility rules and outcomes in constant tables and looks it up by
// enum value. A Rule, Category or Status is cast to a number and used directly as an index, so the
// order of each table has to follow its enum. The accessors for rules go through text_of_rule, and
// those for categories and statuses read their own tables further down. all_rules and rule_at go
// the other way, from number to Rule, and rely on the values running from 0 without gaps.
struct RuleText {
  Category category;
  std::string_view name;
  std::string_view passed;
  std::string_view help;
};

using C = Category;

// The position of an entry is its Rule value: counting from 0, "Tab order" is entry 10 and
// "Figures alternate text" entry 19. A new rule must go in at the same place here and in the enum,
// or the rules after it show each other's texts. Too many entries fail to compile, but too few
// leave blank texts at the end without an error. The order also matters to the structure checks,
// which treat the rules from FiguresAltText onward as theirs.
constexpr std::array<RuleText, rule_count> rule_texts = {{
    {C::Document, "Accessibility permission flag", "Accessibility permission flag is set",
     "Security settings must allow assistive technology to read the content (\"Enable text "
     "access for screen reader devices\"). Change the document's security to allow it."},
    {C::Document, "Image-only PDF", "Document is not image-only PDF",
     "Pages that are only pictures of text can't be read aloud or searched. Recognize text "
     "(OCR) to add a text layer."},
    {C::Document, "Tagged PDF", "Document is tagged PDF",
     "Tags give the document a logical structure that assistive technology follows. Tag the "
     "document (Automatically tag PDF)."},
    {C::Document, "Logical Reading Order", "Document structure provides a logical reading order",
     "Check that the tags read in the order a sighted reader would. Use the Reading Order tool "
     "or the Tags panel to correct it."},
    {C::Document, "Primary language", "Text language is specified",
     "Screen readers choose their voice from the document's language. Set it in Document "
     "Properties > Advanced > Language."},
    {C::Document, "Title", "Document title is showing in title bar",
     "The window should show a meaningful title rather than the file name. Set a title and "
     "Initial View > Show: Document Title."},
    {C::Document, "Bookmarks", "Bookmarks are present in large documents",
     "Documents of more than 20 pages need bookmarks for navigation. Add bookmarks for the main "
     "sections."},
    {C::Document, "Color contrast", "Document has appropriate color contrast",
     "Text must contrast enough with its background for people with low vision. Check the "
     "colours by eye or with a contrast tool."},
    {C::PageContent, "Tagged content", "All page content is tagged",
     "Everything on a page must be tagged or marked as an artifact (decoration, headers, "
     "footers). Tag the untagged content."},
    {C::PageContent, "Tagged annotations", "All annotations are tagged",
     "Comments, links and fields must be in the tag tree to be announced. Tag the annotations."},
    {C::PageContent, "Tab order", "Tab order is consistent with structure order",
     "Pages with links, comments or fields should tab in structure order. The fix sets each "
     "page's tab order to Use Document Structure."},
    {C::PageContent, "Character encoding", "Reliable character encoding is provided",
     "Fonts must map their characters to Unicode so text can be read and copied. Fix the fonts "
     "or recreate the PDF."},
    {C::PageContent, "Tagged multimedia", "All multimedia objects are tagged",
     "Video, sound and rich media must be tagged to be announced. Tag the multimedia "
     "annotations."},
    {C::PageContent, "Screen flicker", "Page will not cause screen flicker",
     "Animation that flashes can cause seizures. Check scripts and media for flicker."},
    {C::PageContent, "Scripts", "No inaccessible scripts",
     "Scripted content must be usable with a keyboard and assistive technology. Check the "
     "document's scripts."},
    {C::PageContent, "Timed responses", "Page does not require timed responses",
     "People may need more time to respond. Check that nothing has a time limit."},
    {C::PageContent, "Navigation links", "Navigation links are not repetitive",
     "Repeated navigation links should be skippable. Check links that appear on every page."},
    {C::Forms, "Tagged form fields", "All form fields are tagged",
     "Form fields must be in the tag tree (Form tags) to be announced. Tag the form fields."},
    {C::Forms, "Field descriptions", "All form fields have description",
     "Each field needs a tooltip that says what to enter. Add one in Field Properties > "
     "General > Tooltip."},
    {C::AlternateText, "Figures alternate text", "Figures require alternate text",
     "Pictures need alternate text that describes them, or must be marked decorative. Add "
     "alternate text to each figure."},
    {C::AlternateText, "Nested alternate text", "Alternate text that will never be read",
     "Alternate text inside an element that already has alternate text is never read. Remove "
     "the inner alternate text."},
    {C::AlternateText, "Associated with content",
     "Alternate text must be associated with some content",
     "Alternate text on an element without page content is never reached. Remove it or attach "
     "the element to content."},
    {C::AlternateText, "Hides annotation", "Alternate text should not hide annotation",
     "Alternate text on an element that contains a link or field hides that annotation from "
     "assistive technology. Move the alternate text."},
    {C::AlternateText, "Other elements alternate text",
     "Other elements that require alternate text",
     "Formulas and similar non-text elements need alternate text. Add alternate text to them."},
    {C::Tables, "Rows", "TR must be a child of Table, THead, TBody, or TFoot",
     "Table rows belong directly in a table or its head, body or foot. Fix the table's tags."},
    {C::Tables, "TH and TD", "TH and TD must be children of TR",
     "Table cells belong in a row. Fix the table's tags."},
    {C::Tables, "Headers", "Tables should have headers",
     "Header cells (TH) tell listeners what each column or row holds. Mark the header cells."},
    {C::Tables, "Regularity",
     "Tables must contain the same number of columns in each row and rows in each column",
     "Irregular tables confuse cell navigation. Give every row the same number of cells "
     "(counting spans)."},
    {C::Tables, "Summary", "Tables must have a summary",
     "A summary describes the table's purpose and layout. Add a Summary attribute to each "
     "table."},
    {C::Lists, "List items", "LI must be a child of L",
     "List items belong in a list. Fix the list's tags."},
    {C::Lists, "Lbl and LBody", "Lbl and LBody must be children of LI",
     "List labels and bodies belong in a list item. Fix the list's tags."},
    {C::Headings, "Appropriate nesting", "Appropriate nesting",
     "Heading levels shouldn't skip (an H1 followed by an H3). Retag the headings."},
}};

// The index isn't checked, so the value must be a real Rule. Numbers from outside should become a
// Rule through rule_at, which keeps them in range.
const RuleText &text_of_rule(Rule rule) { return rule_texts[static_cast<std::size_t>(rule)]; }

} // namespace

// Starts from the full list and leaves out color contrast, so a rule added to the enum is switched
// on by default unless it is excluded here as well.
Options Options::default_options() {
  Options options;
  for (const Rule rule : all_rules())
    if (rule != Rule::ColorContrast)
      options.rules.insert(rule);
  return options;
}

// Casts 0 up to rule_count - 1, so the result is in enum order, which is also the order of the
// text table.
std::array<Rule, rule_count> all_rules() {
  std::array<Rule, rule_count> rules{};
  for (std::size_t i = 0; i < rule_count; ++i)
    rules[i] = static_cast<Rule>(i);
  return rules;
}

// An index past the end falls back to the first rule instead of producing an invalid enum value:
// with 32 rules, 31 gives the last one and 32 gives rule 0. A caller that must tell a bad index
// from a real 0 has to compare it with rule_count first.
Rule rule_at(std::size_t index) { return static_cast<Rule>(index < rule_count ? index : 0); }

// Decides under which heading of the report a result appears, since report_html compares it with
// the category it is writing.
Category category(Rule rule) { return text_of_rule(rule).category; }
// The view points at a string literal, as do those of the other text accessors, so it stays valid
// for the whole run and callers need not copy it.
std::string_view name(Rule rule) { return text_of_rule(rule).name; }
// Worded as the state in which the rule is met, yet the report prints it for other outcomes too,
// so the text has to read as a description of the rule and not as a verdict.
std::string_view passed_text(Rule rule) { return text_of_rule(rule).passed; }
// Gives the reason for the rule and then what to do about it. The HTML report doesn't print this
// text.
std::string_view help_text(Rule rule) { return text_of_rule(rule).help; }

namespace {

// Ordered like Category, which report_html walks from 0 to category_count - 1. Swapping two names
// here would put the wrong heading over a table without moving the rows in it.
constexpr std::array<std::string_view, category_count> category_names = {
    "Document", "Page Content", "Forms", "Alternate Text", "Tables", "Lists", "Headings"};

// Each status's CSS class and its text for people.
struct StatusText {
  // Written unescaped into a class attribute, so it must be a single word: a space would make two
  // classes of it, and neither would match the style sheet.
  std::string_view short_name;
  // Also written into the report without escaping, so it must hold no characters that are special
  // in HTML.
  std::string_view label;
};
// Ordered like Status. The two texts differ just for Manual, whose class stays "Manual" while
// people read "Needs manual check".
constexpr std::array<StatusText, 4> status_texts = {{{"Passed", "Passed"},
                                                     {"Failed", "Failed"},
                                                     {"Manual", "Needs manual check"},
                                                     {"Skipped", "Skipped"}}};

} // namespace

std::string_view display_name(Category category) {
  return category_names[static_cast<std::size_t>(category)];
}

// Renaming one of these also means renaming the selector in the report's style sheet, or the
// status loses its colour.
std::string_view short_name(Status status) {
  return status_texts[static_cast<std::size_t>(status)].short_name;
}

std::string_view display_label(Status status) {
  return status_texts[static_cast<std::size_t>(status)].label;
}

} // namespace folvex_a11y
