; Festival set-up for the model sentences: the US English HTS voice, and pronunciations of the
; Korean place names in the sentences, which the voice's lexicon guesses wrongly ("Jeju" as
; "jeh-yoo").
(voice_cmu_us_slt_arctic_hts)
(lex.add.entry '("jeju" n (((jh eh) 1) ((jh uw) 0))))
(lex.add.entry '("busan" n (((b uw) 1) ((s aa n) 0))))
