// The work-order editor: building its header, form and footer.
#include "app/ui/editor/order_editor.h"

#include "app/ui/kit/outside.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/store/crm_keys.h"
#include "app/store/storage.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/open_cell.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/order_list/order_list.h"

namespace malvek::ui {

// Builds the work-order editor's widgets and connects them: a header with a menu, a scrolling form
// made of cards, and a footer with sums, discount and command buttons. Edits in the form, the two
// tables and the discount meet in _mark_dirty, while the order list's signals lead to opening,
// creating, copying or deleting an order. The footer reshapes itself: its frame calls _fit_footer
// on size and layout changes, which sets the spacing by the editor's height and then places the
// buttons by the widths _footer_width works out. Starting values go in before the change signals
// are connected, so building the editor does not count as an edit.
Card::Card(const QString& title, const QString& hint) {
    setObjectName(QStringLiteral("Card"));
    lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 18);
    lay->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* t = new QLabel(title.toUpper());
    t->setObjectName(QStringLiteral("CardTitle"));
    head->addWidget(t);
    head->addStretch(1);
    if (!hint.isEmpty()) {
        auto* h = new QLabel(hint);
        h->setObjectName(QStringLiteral("Hint"));
        head->addWidget(h);
    }
    lay->addLayout(head);
}

// Puts the header, form and footer in one column and loads no order itself. The form takes the
// stretch, so spare height goes to the scroll area and the footer keeps the height its content
// needs.
OrderEditor::OrderEditor(Storage& store, SettingsSource settings_fn, OrderList& list, bool demo_base,
                         QWidget* parent)
    : QWidget(parent), storage(store), settings_source(std::move(settings_fn)), orders(list), demo(demo_base),
      opener(&default_opener()), dialogs(&default_dialog_runner()) {
    setObjectName(QStringLiteral("Page"));
    // A refusal no command took is one to read: the cell's tooltip has told it already.
    cell_refusal = new CellRefusal(this, [this](const QString& text) { Q_EMIT notice(text, 6000, true); });
    auto* v = new QVBoxLayout(this);
    // The bottom margin is 0 so that the footer reaches the editor's lower edge; the footer's own
    // margins keep its content off that edge.
    v->setContentsMargins(18, 14, 18, 0);
    v->setSpacing(12);

    auto* head = new QHBoxLayout;
    doc_title = new QLabel;
    doc_title->setObjectName(QStringLiteral("DocTitle"));
    chip = new QLabel;
    chip->setObjectName(QStringLiteral("Chip"));
    state = new QLabel;
    state->setObjectName(QStringLiteral("Hint"));
    more_btn = new QToolButton;
    more_btn->setText(QStringLiteral("ЕЩЁ  ▾"));
    more_btn->setPopupMode(QToolButton::InstantPopup);
    more_btn->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(more_btn);
    connect(menu->addAction(QStringLiteral("Новый наряд по образцу (тот же клиент и машина)")), &QAction::triggered,
            this, [this] {
                // An order without a db_id has nothing stored to copy from, so the action then
                // does nothing. The delete action below keeps the same rule.
                if (order.db_id) copy_order(*order.db_id);
            });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Удалить этот наряд…")), &QAction::triggered, this, [this] {
        if (order.db_id) delete_order(*order.db_id);
    });
    more_btn->setMenu(menu);
    head->addWidget(doc_title);
    head->addSpacing(10);
    head->addWidget(chip);
    head->addSpacing(10);
    head->addWidget(state);
    head->addStretch(1);
    head->addWidget(more_btn);
    v->addLayout(head);

    v->addWidget(_build_form(), 1);
    v->addWidget(_build_footer());

    // The list only announces what was asked for; the editor carries it out, through the same
    // copy_order and delete_order its own menu uses. With this as context, the connections end
    // when the editor is destroyed.
    connect(&orders, &OrderList::opened, this, [this](long long id) { open_order(id); });
    connect(&orders, &OrderList::new_requested, this, [this] { new_order(); });
    connect(&orders, &OrderList::copy_requested, this, [this](long long id) { copy_order(id); });
    connect(&orders, &OrderList::delete_requested, this, [this](long long id) { delete_order(id); });
}

QWidget* OrderEditor::_build_form() {
    auto* scroll = form_scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Scroll"));
    // The page follows the viewport's width, so the cards widen and narrow with the window; with a
    // fixed page size they would keep their first width.
    scroll->setWidgetResizable(true);
    form_page = new QWidget;
    form_page->setObjectName(QStringLiteral("Page"));
    auto* col = new QVBoxLayout(form_page);
    col->setContentsMargins(0, 0, 8, 12);
    col->setSpacing(14);
    scroll->setWidget(form_page);

    // Client and car.
    auto* c1 = new Card(QStringLiteral("Клиент и автомобиль"),
                        QStringLiteral("Машина уже была? Введите госномер — клиент подставится сам"));
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(4);
    for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
    // Each call fills two grid rows, the caption in row and the field in row + 1, so callers step
    // by two. put(2, 0, …, f_client, 2) sets the caption in row 2 and the field in row 3, both
    // across columns 0 and 1; an odd step would lay a caption over a field.
    auto put = [g](int row, int column, const QString& caption, QWidget* field, int span = 1) {
        g->addWidget(_label(caption), row, column, 1, span);
        g->addWidget(field, row + 1, column, 1, span);
    };
    f_plate = new QLineEdit;
    f_plate->setPlaceholderText(QStringLiteral("А123ВС 77  или  VIN"));
    f_number = new QSpinBox;
    // Besides bounding what can be typed, the range moves the spin box from its default 0 to 1.
    // That change happens before valueChanged is connected below, so it marks nothing dirty.
    f_number->setRange(1, 9999999);
    f_date = new DateField;
    f_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    style_calendar(f_date);
    f_client = new QLineEdit;
    f_client->setPlaceholderText(QStringLiteral("Фамилия Имя Отчество"));
    f_phone = new QLineEdit;
    f_phone->setPlaceholderText(QStringLiteral("+7 900 000-00-00, Telegram / WhatsApp"));
    f_car = new QLineEdit;
    f_car->setPlaceholderText(QStringLiteral("Марка, модель, год"));
    f_mileage = new QLineEdit;
    f_mileage->setPlaceholderText(QStringLiteral("км"));
    f_reason = new QPlainTextEdit;
    f_reason->setPlaceholderText(QStringLiteral("Со слов клиента: что беспокоит"));
    f_reason->setFixedHeight(64);
    put(0, 0, QStringLiteral("ГОСНОМЕР / VIN"), f_plate, 2);
    put(0, 2, QStringLiteral("№ НАРЯДА"), f_number);
    put(0, 3, QStringLiteral("ДАТА"), f_date);
    put(2, 0, QStringLiteral("КЛИЕНТ"), f_client, 2);
    put(2, 2, QStringLiteral("ТЕЛЕФОН / МЕССЕНДЖЕР"), f_phone, 2);
    put(4, 0, QStringLiteral("АВТОМОБИЛЬ (МАРКА, МОДЕЛЬ, ГОД)"), f_car, 3);
    put(4, 3, QStringLiteral("ПРОБЕГ, КМ"), f_mileage);
    put(6, 0, QStringLiteral("ПРИЧИНА ОБРАЩЕНИЯ"), f_reason, 4);
    c1->lay->addLayout(g);
    col->addWidget(c1);

    // Works.
    auto* c2 = new Card(QStringLiteral("Работы"), QStringLiteral("Цена = Н/ч × нормочас. Цену можно вписать и вручную"));
    works = new LinesTable(WORK_COLS);
    // The table holds its own copy of the names as they are now; names stored later reach it only
    // when they are handed over again. No lines have been set yet, so there is no combo box to
    // refill.
    works->masters = storage.master_names();
    works_bar = new AddBar(QStringLiteral("Начните вводить работу — подскажу из справочника. Enter — добавить"),
                               QStringLiteral("СПРАВОЧНИК"));
    works_bar->set_shorter_hints({QStringLiteral("Начните вводить работу — подскажу из справочника"),
                                  QStringLiteral("Начните вводить работу")});
    // The bar sits in the works card under the table; the values accepted in it go to
    // _add_related, not straight into the table.
    related = new RelatedBar;
    connect(related, &RelatedBar::accepted, this, [this](const QVariantList& values) { _add_related(values); });
    c2->lay->addWidget(card_table(works, works_bar));
    c2->lay->addWidget(related);
    col->addWidget(c2);

    // Parts.
    auto* c3 = new Card(QStringLiteral("Запчасти и материалы"));
    parts = new LinesTable(PART_COLS);
    parts_bar = new AddBar(
        QStringLiteral("Запчасть или расходник: название или артикул — подскажу со склада. Enter — добавить"),
        QStringLiteral("СО СКЛАДА"));
    parts_bar->set_shorter_hints({QStringLiteral("Запчасть или расходник: название или артикул — подскажу со склада"),
                                  QStringLiteral("Запчасть или расходник: название или артикул"),
                                  QStringLiteral("Название или артикул")});
    // The table knows nothing of stock: it asks this function for the text, state and tool tip of
    // a part line. The lambda holds the editor's pointer, which stays good because the table ends
    // up as a child widget inside the editor.
    parts->avail_fn = [this](const PartLine& line) { return _avail(line); };
    c3->lay->addWidget(card_table(parts, parts_bar));
    col->addWidget(c3);

    // Warranty and recommendations.
    auto* c4 = new Card(QStringLiteral("Гарантия и рекомендации"));
    auto* g2 = new QGridLayout;
    g2->setHorizontalSpacing(14);
    g2->setVerticalSpacing(4);
    f_warranty = new QLineEdit;
    f_next = new QLineEdit;
    f_next->setPlaceholderText(QStringLiteral("Например: ТО через 10 000 км"));
    f_master = new QLineEdit;
    f_recs = new QPlainTextEdit;
    f_recs->setPlaceholderText(QStringLiteral("Что заметили и советуете сделать"));
    f_recs->setFixedHeight(64);
    g2->addWidget(_label(QStringLiteral("ГАРАНТИЯ НА РАБОТУ")), 0, 0);
    g2->addWidget(f_warranty, 1, 0);
    g2->addWidget(_label(QStringLiteral("СЛЕДУЮЩИЙ ВИЗИТ")), 0, 1);
    g2->addWidget(f_next, 1, 1);
    g2->addWidget(_label(QStringLiteral("МАСТЕР")), 0, 2);
    g2->addWidget(f_master, 1, 2);
    g2->addWidget(_label(QStringLiteral("РЕКОМЕНДАЦИИ МАСТЕРА")), 2, 0, 1, 3);
    g2->addWidget(f_recs, 3, 0, 1, 3);
    c4->lay->addLayout(g2);
    col->addWidget(c4);
    // Takes up the height left when the viewport is taller than the cards; without it the layout
    // would spread that height among them.
    col->addStretch(1);

    auto dirty_slot = [this] { _mark_dirty(); };
    // textEdited fires only for typing by the user, not for setText, so code that fills these
    // fields does not mark the order dirty through them.
    for (QLineEdit* e : {f_client, f_phone, f_car, f_mileage, f_plate, f_warranty, f_next, f_master})
        connect(e, &QLineEdit::textEdited, this, dirty_slot);
    // From here on the signals also fire when code changes the value, unlike textEdited above.
    // Code that fills these fields from an order therefore reaches _mark_dirty too and has to
    // allow for that.
    connect(f_reason, &QPlainTextEdit::textChanged, this, dirty_slot);
    connect(f_recs, &QPlainTextEdit::textChanged, this, dirty_slot);
    connect(f_number, &QSpinBox::valueChanged, this, dirty_slot);
    connect(f_date, &QDateEdit::dateChanged, this, dirty_slot);
    // The text is put in its kept form first, so _lookup_plate finds that form in the field.
    // setText does not emit textEdited, so this rewriting alone does not mark the order dirty; the
    // typing before it already has.
    connect(f_plate, &QLineEdit::editingFinished, this, [this] {
        // The plate shows as it is kept: «o123pa59» is О123РА59.
        if (const QString kept = plate_text(f_plate->text()); kept != f_plate->text()) f_plate->setText(kept);
        _lookup_plate();
    });
    connect(works, &LinesTable::changed, this, dirty_slot);
    connect(parts, &LinesTable::changed, this, dirty_slot);
    // Both tables hand their refusals to the one CellRefusal made in the constructor, whose
    // callback emits notice when no command has taken the message.
    auto refused = [this](const QString& message) { cell_refusal->refuse(message); };
    connect(works, &LinesTable::input_refused, this, refused);
    connect(parts, &LinesTable::input_refused, this, refused);
    connect(works_bar, &AddBar::submitted, this, [this](const QString& text) { _add_work(text); });
    connect(works_bar->extra_btn, &QPushButton::clicked, this, [this] { _pick_works(); });
    connect(parts_bar, &AddBar::submitted, this, [this](const QString& text) { _add_part(text); });
    connect(parts_bar->extra_btn, &QPushButton::clicked, this, [this] { _pick_stock(); });
    return scroll;
}

namespace {

// The footer's frame: it asks for a new shape whenever its width or content, or the height of
// the editor around it, changes.
class FooterFrame : public QFrame {
public:
    // Empty until _build_footer has made everything the fitting reads; the handlers below test it
    // because events can arrive before then.
    std::function<void()> fit;

protected:
    // QFrame handles the event first, so fit runs after the frame's own response to it. On a
    // change of parent the frame starts watching the new parent: the editor can grow taller while
    // the footer's own size stays the same, and then no Resize would reach the footer.
    bool event(QEvent* e) override {
        const bool done = QFrame::event(e);
        if (fit && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) fit();
        if (e->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
        return done;
    }
    // Comparing with the current parent ignores any widget watched earlier. Returning false lets
    // the event go on to the parent, whose own layout needs it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (fit && watched == parentWidget() && e->type() == QEvent::Resize) fit();
        return false;
    }
};

// The footer's margins, its spacing between the sums and between its rows, and the gap between
// the rows of buttons: as drawn, and compact.
struct FooterMetrics {
    QMargins margins;
    int spacing;
    int rows;
    int button_rows;
};
constexpr FooterMetrics FULL_FOOTER{{18, 12, 18, 12}, 22, 12, 8};
// Against the full set the top and bottom margins together shrink from 24 to 8 px. Two rows of 40
// px buttons go from 40 + 8 + 40 = 88 px to 84 px.
constexpr FooterMetrics COMPACT_FOOTER{{12, 4, 12, 4}, 14, 6, 4};

}  // namespace

QWidget* OrderEditor::_build_footer() {
    auto* bar = new FooterFrame;
    footer_bar = bar;
    bar->setObjectName(QStringLiteral("Footer"));
    footer = new QGridLayout(bar);
    footer->setContentsMargins(FULL_FOOTER.margins);
    footer->setHorizontalSpacing(FULL_FOOTER.spacing);
    footer->setVerticalSpacing(FULL_FOOTER.rows);
    // Column 0 takes the spare width, which pushes the buttons in column 1 to the right edge while
    // the sums, aligned left, keep their natural width.
    footer->setColumnStretch(0, 1);
    footer_sums = new QHBoxLayout;
    footer_sums->setSpacing(FULL_FOOTER.spacing);
    footer->addLayout(footer_sums, 0, 0, Qt::AlignLeft);
    QHBoxLayout* h = footer_sums;

    // Adds a caption with a value under it to the row of sums and returns the value's label, which
    // is kept so that the figure can be replaced later. The order of the calls is the order on
    // screen.
    auto stat = [h](const QString& title) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        auto* cap = new QLabel(title);
        cap->setObjectName(QStringLiteral("SumLabel"));
        auto* value = new QLabel(QStringLiteral("0"));
        value->setObjectName(QStringLiteral("SumValue"));
        box->addWidget(cap);
        box->addWidget(value);
        h->addLayout(box);
        return value;
    };
    s_hours = stat(QStringLiteral("НОРМОЧАСОВ"));
    s_works = stat(QStringLiteral("РАБОТЫ, ₽"));
    s_parts = stat(QStringLiteral("ЗАПЧАСТИ, ₽"));

    auto* disc = new QVBoxLayout;
    disc->setSpacing(2);
    s_disc_label = new QLabel(QStringLiteral("СКИДКА"));
    s_disc_label->setObjectName(QStringLiteral("SumLabel"));
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    f_discount = new QDoubleSpinBox;
    f_discount->setRange(0, 10000000);
    f_discount->setDecimals(2);
    f_discount->setGroupSeparatorShown(true);
    f_discount->setFixedWidth(110);
    f_disc_kind = new QComboBox;
    f_disc_kind->addItems({QStringLiteral("₽"), QStringLiteral("%")});
    // 62 px unless the style's padding would then hide the sign itself.
    f_disc_kind->ensurePolished();
    // The larger of the two wins: a size hint of 50 gives 62 px, one of 74 gives 74 px.
    f_disc_kind->setFixedWidth(std::max(62, f_disc_kind->sizeHint().width()));
    row->addWidget(f_discount);
    row->addWidget(f_disc_kind);
    disc->addWidget(s_disc_label);
    disc->addLayout(row);
    h->addLayout(disc);

    auto* total = new QFrame;
    total->setObjectName(QStringLiteral("TotalBox"));
    auto* tv = new QVBoxLayout(total);
    tv->setContentsMargins(14, 4, 14, 6);
    tv->setSpacing(0);
    auto* tcap = new QLabel(QStringLiteral("К ОПЛАТЕ, ₽"));
    tcap->setObjectName(QStringLiteral("TotalLabel"));
    s_total = new QLabel(QStringLiteral("0"));
    s_total->setObjectName(QStringLiteral("TotalValue"));
    s_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps the box from changing width with each new amount until one needs more than 170 px; the
    // fitting of the footer depends on the width of the sums.
    s_total->setMinimumWidth(170);
    tv->addWidget(tcap);
    tv->addWidget(s_total);
    h->addWidget(total);

    footer_buttons = new QGridLayout;
    footer_buttons->setHorizontalSpacing(8);
    footer_buttons->setVerticalSpacing(FULL_FOOTER.button_rows);
    // Makes a button with no parent; it gets one when _place_buttons puts the button grid into the
    // footer's layout. An empty name or tip is left unset, so such a button keeps the sheet's
    // ordinary look.
    auto btn = [](const QString& text, std::function<void()> slot, const QString& tip = {},
                  const QString& name = {}) {
        auto* b = new QPushButton(text);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        if (!name.isEmpty()) b->setObjectName(name);
        if (!tip.isEmpty()) b->setToolTip(tip);
        QObject::connect(b, &QPushButton::clicked, b, [slot] { slot(); });
        return b;
    };
    b_excel = btn(QStringLiteral("EXCEL"), [this] { export_xlsx(); }, QStringLiteral("Файл .xlsx по вашему образцу"));
    b_pdf = btn(QStringLiteral("PDF"), [this] { export_pdf(); }, QStringLiteral("Файл .pdf — удобно отправить клиенту"));
    b_print = btn(QStringLiteral("ПЕЧАТЬ"), [this] { print_order(); }, QStringLiteral("Ctrl+P — предпросмотр и печать"));
    b_save = btn(QStringLiteral("СОХРАНИТЬ"), [this] { save(); },
                 QStringLiteral("Ctrl+S. Изменения и так сохраняются сами при переходе к другому наряду"));
    b_close = btn(QStringLiteral("ЗАКРЫТЬ НАРЯД"), [this] { close_order(); },
                  QStringLiteral("Работы сделаны, клиент рассчитался — наряд уйдёт в архив"), QStringLiteral("Primary"));
    b_reopen = btn(QStringLiteral("ВЕРНУТЬ В РАБОТУ"), [this] { reopen_order(); },
                   QStringLiteral("Снова открыть наряд для правки"), QStringLiteral("Primary"));
    // A starting arrangement, which also gives buttons its first value for _fit_footer to compare
    // with. All six buttons must exist by now, since each one is placed here.
    _place_buttons(Buttons::TwoRows);
    // Set last, because _fit_footer reads the size hints of the sums and of all the buttons.
    bar->fit = [this] { _fit_footer(); };

    // Connected only now: adding the first item to the combo box moves its index from -1 to 0,
    // which would otherwise have counted as an edit.
    connect(f_discount, &QDoubleSpinBox::valueChanged, this, [this] { _mark_dirty(); });
    connect(f_disc_kind, &QComboBox::currentIndexChanged, this, [this] { _mark_dirty(); });
    return bar;
}

// Runs on every resize and layout request of the footer, including those its own changes cause. It
// acts only when the spacing or the arrangement really differs, so the calls die out once the
// shape fits.
void OrderEditor::_fit_footer() {
    const bool compact = height() < COMPACT_BELOW;
    // Must come before the widths are measured, since _footer_width reads the margins, spacing and
    // size hints in force at that moment.
    if (compact != footer_compact) _set_footer_compact(compact);
    const int width = footer_bar->width();
    Buttons placed = Buttons::Under;
    // One row is tried only when compact, where height is short. If one row needs 1100 px and two
    // rows 900, a compact footer takes one row at 1150, two rows at 1000 and goes under the sums
    // at 800; a full one takes two rows at 1150.
    if (compact && width >= _footer_width(Buttons::OneRow)) placed = Buttons::OneRow;
    else if (width >= _footer_width(Buttons::TwoRows)) placed = Buttons::TwoRows;
    if (placed != buttons) _place_buttons(placed);
}

void OrderEditor::_set_footer_compact(bool compact) {
    footer_compact = compact;
    const FooterMetrics& m = compact ? COMPACT_FOOTER : FULL_FOOTER;
    footer->setContentsMargins(m.margins);
    footer->setHorizontalSpacing(m.spacing);
    footer->setVerticalSpacing(m.rows);
    footer_sums->setSpacing(m.spacing);
    footer_buttons->setVerticalSpacing(m.button_rows);
    // The sheet's smaller faces for the sums and the amount follow the property.
    footer_bar->setProperty("compact", compact);
    // Qt does not apply a style sheet's property selectors again when a property changes, so each
    // widget inside the footer is unpolished and polished anew. Without this the labels would keep
    // their old faces and report old size hints to _footer_width.
    for (QWidget* w : footer_bar->findChildren<QWidget*>()) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

// Works out the width by sums instead of asking the layout, because the arrangement in question
// may not be the one in place. It knows OneRow and TwoRows; Under is the fallback and is never
// measured.
int OrderEditor::_footer_width(Buttons placed) const {
    const auto w = [](const QPushButton* b) { return b->sizeHint().width(); };
    const int gap = footer_buttons->horizontalSpacing();
    // Both the close and the reopen button count, so the footer keeps its shape across them.
    const int last = std::max(w(b_close), w(b_reopen));
    // With widths excel 80, pdf 60, print 90, save 120, last 170 and a gap of 8, one row needs 520
    // + 32 = 552. Two rows need max(80, 120) + 8 + max(60 + 8 + 90, 170) = 298, as the last button
    // spans the pdf and print columns.
    const int grid = placed == Buttons::OneRow
                         ? w(b_excel) + w(b_pdf) + w(b_print) + w(b_save) + last + 4 * gap
                         : std::max(w(b_excel), w(b_save)) + gap + std::max(w(b_pdf) + gap + w(b_print), last);
    const QMargins m = footer->contentsMargins();
    // With compact margins of 12, a spacing of 14, sums 700 wide and the grid of 298, the result
    // is 12 + 700 + 14 + 298 + 12 = 1036.
    return m.left() + footer_sums->sizeHint().width() + footer->horizontalSpacing() + grid + m.right();
}

void OrderEditor::_place_buttons(Buttons placed) {
    buttons = placed;
    // Takes the grid out without deleting it, so it can go back in at another cell below. On the
    // first call it is not in the footer yet and nothing is removed.
    footer->removeItem(footer_buttons);
    // The buttons leave their old cells before they get new ones; they stay alive, as a layout
    // does not own its widgets.
    for (QPushButton* b : {b_excel, b_pdf, b_print, b_save, b_close, b_reopen}) footer_buttons->removeWidget(b);
    footer_buttons->addWidget(b_excel, 0, 0);
    footer_buttons->addWidget(b_pdf, 0, 1);
    footer_buttons->addWidget(b_print, 0, 2);
    if (placed == Buttons::TwoRows) {
        // Beside the sums: two rows, the close and reopen buttons over the second and third columns.
        footer_buttons->addWidget(b_save, 1, 0);
        // Close and reopen share one cell in every arrangement and would overlap if both were
        // visible, so only one of them may be shown at a time.
        footer_buttons->addWidget(b_close, 1, 1, 1, 2);
        footer_buttons->addWidget(b_reopen, 1, 1, 1, 2);
    } else {
        // In one line: beside the sums, or under them at the right.
        footer_buttons->addWidget(b_save, 0, 3);
        footer_buttons->addWidget(b_close, 0, 4);
        footer_buttons->addWidget(b_reopen, 0, 4);
    }
    // Under the sums the grid spans both footer columns, so its width does not add to that of the
    // sums; beside them it has column 1 to itself.
    if (placed == Buttons::Under) footer->addLayout(footer_buttons, 1, 0, 1, 2, Qt::AlignRight);
    else footer->addLayout(footer_buttons, 0, 1, Qt::AlignVCenter);
}

}  // namespace malvek::ui
