;;; sample.lsp -- a small shop inventory kept in association lists.
;;;
;;; Each item is a list (NAME PRICE COUNT SHELF).  The shop is a list of
;;; items plus a ledger of the sales made today.  Load it and call
;;; (run-demo) to see a day of trading printed out.

;; ------------------------------------------------------------------
;; Global state
;; ------------------------------------------------------------------

(defvar *stock* nil)          ; the items on the shelves
(defvar *ledger* nil)         ; every sale of the day, newest first
(defvar *cash* 0)             ; money in the till, in pence
(defvar *shop-name* "The \"Brass Lantern\" Stores")
(defvar *report-path* "C:\\shop\\daily.txt")  ; where the report would go

;; ------------------------------------------------------------------
;; Items
;; ------------------------------------------------------------------

(defun make-item (name price count shelf)
  "Build one item record.  NAME is a symbol, PRICE in pence."
  (list name price count shelf))

(defun item-name (item) (first item))
(defun item-price (item) (second item))
(defun item-count (item) (third item))
(defun item-shelf (item) (fourth item))

(defun set-item-count (item n)
  ;; Items are plain lists, so the count is replaced in place.
  (setf (third item) n)
  item)

(defun find-item (name)
  "Return the item called NAME, or NIL when the shop has none."
  (assoc name *stock*))

(defun add-item (name price count shelf)
  (let ((old (find-item name)))
    (if old
        (set-item-count old (+ (item-count old) count))
        (push (make-item name price count shelf) *stock*))
    (find-item name)))

;; ------------------------------------------------------------------
;; Prices
;; ------------------------------------------------------------------

(defun pence->string (p)
  "Format P pence as pounds and pence, e.g. 1234 -> \"12.34\"."
  (multiple-value-bind (pounds pence) (floor p 100)
    (format nil "~D.~2,'0D" pounds pence)))

(defun discount (price percent)
  ;; Round to the nearest penny, halves upward.
  (floor (+ (* price (- 100 percent)) 50) 100))

(defun bulk-price (item n)
  "The price of N of ITEM: ten or more get 5%, fifty or more 12%."
  (let ((each (item-price item)))
    (* n (cond ((>= n 50) (discount each 12))
               ((>= n 10) (discount each 5))
               (t each)))))

;; ------------------------------------------------------------------
;; Selling and restocking
;; ------------------------------------------------------------------

(defun record-sale (name n amount)
  (push (list name n amount) *ledger*)
  (incf *cash* amount))

(defun sell (name n)
  "Sell N of NAME.  Returns the amount taken, or NIL when short."
  (let ((item (find-item name)))
    (cond ((null item)
           (format t "~&No ~A in stock.~%" name)
           nil)
          ((< (item-count item) n)
           (format t "~&Only ~D ~A left.~%" (item-count item) name)
           nil)
          (t
           (let ((amount (bulk-price item n)))
             (set-item-count item (- (item-count item) n))
             (record-sale name n amount)
             amount)))))

(defun restock (name n)
  (let ((item (find-item name)))
    (when item
      (set-item-count item (+ (item-count item) n)))))

(defun low-stock (limit)
  "Names of the items of which fewer than LIMIT are left."
  (loop for item in *stock*
        when (< (item-count item) limit)
          collect (item-name item)))

;; ------------------------------------------------------------------
;; Shelves
;; ------------------------------------------------------------------

(defun items-on-shelf (shelf)
  (remove-if-not (lambda (item) (eql (item-shelf item) shelf))
                 *stock*))

(defun shelf-value (shelf)
  "Worth of everything on SHELF at full price."
  (reduce #'+
          (mapcar (lambda (item) (* (item-price item) (item-count item)))
                  (items-on-shelf shelf))
          :initial-value 0))

(defun shelves ()
  (let ((seen nil))
    (dolist (item *stock* (nreverse seen))
      (pushnew (item-shelf item) seen))))

;; ------------------------------------------------------------------
;; Reports
;; ------------------------------------------------------------------

(defun print-rule (width)
  (format t "~&~A~%" (make-string width :initial-element #\-)))

(defun print-item (item)
  (format t "~&  ~12A ~8@A  x~3D  shelf ~A~%"
          (item-name item)
          (pence->string (item-price item))
          (item-count item)
          (item-shelf item)))

(defun print-stock ()
  (format t "~&Stock of ~A~%" *shop-name*)
  (print-rule 44)
  (dolist (shelf (shelves))
    (dolist (item (items-on-shelf shelf))
      (print-item item)))
  (print-rule 44))

(defun print-ledger ()
  "The sales of the day, oldest first, with a running total."
  (let ((total 0))
    (dolist (sale (reverse *ledger*))
      (destructuring-bind (name n amount) sale
        (incf total amount)
        (format t "~&  sold ~3D ~12A ~8@A  (~A)~%"
                n name (pence->string amount) (pence->string total))))
    total))

(defun quote-for-report (text)
  "Escape TEXT for the report file: \\ becomes \\\\ and \" becomes \\\"."
  (with-output-to-string (out)
    (loop for ch across text
          do (cond ((char= ch #\\) (write-string "\\\\" out))
                   ((char= ch (code-char 34)) (write-string "\\\"" out))
                   (t (write-char ch out))))))

;; ------------------------------------------------------------------
;; Stock taking: a deliberately deep form.  Each level narrows the
;; search, so the parentheses climb well past nine levels and the
;; depth colours go round their cycle.
;; ------------------------------------------------------------------

(defun audit (limit)
  (let ((problems nil))
    (dolist (shelf (shelves))
      (let ((items (items-on-shelf shelf)))
        (when items
          (dolist (item items)
            (let ((count (item-count item)))
              (when (numberp count)
                (cond ((< count 0)
                       (push (list (item-name item) :negative) problems))
                      ((< count limit)
                       (when (> (item-price item) 0)
                         (let ((value (* count (item-price item))))
                           (if (< value (* limit 100))
                               (push (list (item-name item)
                                           (list :low (list :count count
                                                            (list :value
                                                                  (pence->string value)))))
                                     problems)
                               nil))))
                      (t nil))))))))
    (nreverse problems)))

(defun print-audit (limit)
  (let ((problems (audit limit)))
    (if (null problems)
        (format t "~&Audit: nothing below ~D.~%" limit)
        (dolist (p problems)
          (format t "~&Audit: ~S~%" p)))))

;; ------------------------------------------------------------------
;; Opening the shop
;; ------------------------------------------------------------------

(defun open-shop ()
  (setf *stock* nil
        *ledger* nil
        *cash* 0)
  ;;           name        price count shelf
  (add-item 'lamp-oil     450   12    'a)
  (add-item 'candles      120   80    'a)
  (add-item 'rope         300   25    'b)
  (add-item 'lantern     1850    4    'b)
  (add-item 'matches       35  200    'a)
  (add-item 'tin-mug      275   15    'c)
  (add-item 'blanket     1299    6    'c)
  (add-item 'compass     2400    2    'b)
  *stock*)

;; A customer is a name and a shopping list of (item count) pairs.

(defvar *customers*
  '(("Ada"   ((candles 12) (matches 60)))
    ("Bram"  ((lantern 1) (lamp-oil 2)))
    ("Cleo"  ((rope 30)))                 ; more than we have
    ("Dunn"  ((compass 1) (tin-mug 2) (blanket 1)))
    ("Esk"   ((matches 100) (candles 50)))))

(defun serve (customer)
  (destructuring-bind (who wants) customer
    (format t "~&~A comes in.~%" who)
    (let ((spent 0))
      (dolist (want wants)
        (let ((paid (sell (first want) (second want))))
          (when paid
            (incf spent paid))))
      (format t "~&~A pays ~A.~%" who (pence->string spent))
      spent)))

(defun end-of-day ()
  (print-rule 44)
  (format t "~&Takings: ~A~%" (pence->string (print-ledger)))
  (format t "~&Till:    ~A~%" (pence->string *cash*))
  (let ((low (low-stock 5)))
    (when low
      (format t "~&Reorder: ~{~A~^, ~}~%" low)))
  (print-audit 5))

(defun run-demo ()
  "Open the shop, serve every customer, restock and report."
  (open-shop)
  (print-stock)
  (mapc #'serve *customers*)
  (restock 'rope 20)
  (restock 'compass 3)
  (end-of-day)
  (print-stock)
  (format t "~&Report would be written to ~A~%" *report-path*)
  *cash*)

;; ------------------------------------------------------------------
;; Small helpers kept for the next version
;; ------------------------------------------------------------------

(defun price-list ()
  "An alist of item names and prices, cheapest first."
  (sort (mapcar (lambda (item) (cons (item-name item) (item-price item)))
                (copy-list *stock*))
        #'< :key #'cdr))

(defun most-sold ()
  (let ((counts nil))
    (dolist (sale *ledger*)
      (let ((entry (assoc (first sale) counts)))
        (if entry
            (incf (cdr entry) (second sale))
            (push (cons (first sale) (second sale)) counts))))
    (first (sort counts #'> :key #'cdr))))

(defun shelf-label (shelf)
  ;; Labels look like "Shelf A (3 items)".
  (format nil "Shelf ~A (~D item~:P)"
          (string-upcase (string shelf))
          (length (items-on-shelf shelf))))

(defun print-labels ()
  (dolist (shelf (shelves))
    (format t "~&~A~%" (shelf-label shelf))))

;; A customer who pays with a note larger than the bill.

(defun change-due (bill tendered)
  (let ((due (- tendered bill)))
    (cond ((< due 0) (error "Short by ~A" (pence->string (- due))))
          ((= due 0) nil)
          (t (coins due '(200 100 50 20 10 5 2 1))))))

(defun coins (amount sizes)
  "Break AMOUNT into the coins of SIZES, largest first."
  (if (or (zerop amount) (null sizes))
      nil
      (multiple-value-bind (n rest) (floor amount (first sizes))
        (append (make-list n :initial-element (first sizes))
                (coins rest (rest sizes))))))

;; The next form was edited in a hurry: it closes one level too many,
;; and everything after it is flagged as unbalanced.

(defun tidy-ledger ()
  (setf *ledger* (remove-if (lambda (sale) (zerop (third sale)))
                            *ledger*))))

(defun shop-closed-p ()
  (null *stock*))

(defun greeting ()
  (format nil "Welcome to ~A!" *shop-name*))

;;; end of sample.lsp
